#pragma once

// PE/COFF on-disk structures, as laid down by the published PE/COFF format.
// All are packed (alignment 1) so that a field can be read or written through
// them at any address of the file buffer; all multi-byte fields are
// little-endian, which is also the byte order of every host we build for.

#include <cstdint>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "PE fields are accessed in place and need a little-endian host");

#pragma pack(push, 1)

struct IMAGE_DOS_HEADER {
    uint16_t e_magic;
    uint16_t e_cblp;
    uint16_t e_cp;
    uint16_t e_crlc;
    uint16_t e_cparhdr;
    uint16_t e_minalloc;
    uint16_t e_maxalloc;
    uint16_t e_ss;
    uint16_t e_sp;
    uint16_t e_csum;
    uint16_t e_ip;
    uint16_t e_cs;
    uint16_t e_lfarlc;
    uint16_t e_ovno;
    uint16_t e_res[4];
    uint16_t e_oemid;
    uint16_t e_oeminfo;
    uint16_t e_res2[10];
    int32_t e_lfanew;
};

struct IMAGE_FILE_HEADER {
    uint16_t Machine;
    uint16_t NumberOfSections;
    uint32_t TimeDateStamp;
    uint32_t PointerToSymbolTable;
    uint32_t NumberOfSymbols;
    uint16_t SizeOfOptionalHeader;
    uint16_t Characteristics;
};

struct IMAGE_DATA_DIRECTORY {
    uint32_t VirtualAddress;
    uint32_t Size;
};

constexpr int IMAGE_NUMBEROF_DIRECTORY_ENTRIES = 16;

struct IMAGE_OPTIONAL_HEADER32 {
    uint16_t Magic;
    uint8_t MajorLinkerVersion;
    uint8_t MinorLinkerVersion;
    uint32_t SizeOfCode;
    uint32_t SizeOfInitializedData;
    uint32_t SizeOfUninitializedData;
    uint32_t AddressOfEntryPoint;
    uint32_t BaseOfCode;
    uint32_t BaseOfData;
    uint32_t ImageBase;
    uint32_t SectionAlignment;
    uint32_t FileAlignment;
    uint16_t MajorOperatingSystemVersion;
    uint16_t MinorOperatingSystemVersion;
    uint16_t MajorImageVersion;
    uint16_t MinorImageVersion;
    uint16_t MajorSubsystemVersion;
    uint16_t MinorSubsystemVersion;
    uint32_t Win32VersionValue;
    uint32_t SizeOfImage;
    uint32_t SizeOfHeaders;
    uint32_t CheckSum;
    uint16_t Subsystem;
    uint16_t DllCharacteristics;
    uint32_t SizeOfStackReserve;
    uint32_t SizeOfStackCommit;
    uint32_t SizeOfHeapReserve;
    uint32_t SizeOfHeapCommit;
    uint32_t LoaderFlags;
    uint32_t NumberOfRvaAndSizes;
    IMAGE_DATA_DIRECTORY DataDirectory[IMAGE_NUMBEROF_DIRECTORY_ENTRIES];
};

struct IMAGE_OPTIONAL_HEADER64 {
    uint16_t Magic;
    uint8_t MajorLinkerVersion;
    uint8_t MinorLinkerVersion;
    uint32_t SizeOfCode;
    uint32_t SizeOfInitializedData;
    uint32_t SizeOfUninitializedData;
    uint32_t AddressOfEntryPoint;
    uint32_t BaseOfCode;
    uint64_t ImageBase;
    uint32_t SectionAlignment;
    uint32_t FileAlignment;
    uint16_t MajorOperatingSystemVersion;
    uint16_t MinorOperatingSystemVersion;
    uint16_t MajorImageVersion;
    uint16_t MinorImageVersion;
    uint16_t MajorSubsystemVersion;
    uint16_t MinorSubsystemVersion;
    uint32_t Win32VersionValue;
    uint32_t SizeOfImage;
    uint32_t SizeOfHeaders;
    uint32_t CheckSum;
    uint16_t Subsystem;
    uint16_t DllCharacteristics;
    uint64_t SizeOfStackReserve;
    uint64_t SizeOfStackCommit;
    uint64_t SizeOfHeapReserve;
    uint64_t SizeOfHeapCommit;
    uint32_t LoaderFlags;
    uint32_t NumberOfRvaAndSizes;
    IMAGE_DATA_DIRECTORY DataDirectory[IMAGE_NUMBEROF_DIRECTORY_ENTRIES];
};

struct IMAGE_NT_HEADERS32 {
    uint32_t Signature;
    IMAGE_FILE_HEADER FileHeader;
    IMAGE_OPTIONAL_HEADER32 OptionalHeader;
};

struct IMAGE_NT_HEADERS64 {
    uint32_t Signature;
    IMAGE_FILE_HEADER FileHeader;
    IMAGE_OPTIONAL_HEADER64 OptionalHeader;
};

constexpr int IMAGE_SIZEOF_SHORT_NAME = 8;

struct IMAGE_SECTION_HEADER {
    uint8_t Name[IMAGE_SIZEOF_SHORT_NAME];
    union {
        uint32_t PhysicalAddress;
        uint32_t VirtualSize;
    } Misc;
    uint32_t VirtualAddress;
    uint32_t SizeOfRawData;
    uint32_t PointerToRawData;
    uint32_t PointerToRelocations;
    uint32_t PointerToLinenumbers;
    uint16_t NumberOfRelocations;
    uint16_t NumberOfLinenumbers;
    uint32_t Characteristics;
};

struct IMAGE_EXPORT_DIRECTORY {
    uint32_t Characteristics;
    uint32_t TimeDateStamp;
    uint16_t MajorVersion;
    uint16_t MinorVersion;
    uint32_t Name;
    uint32_t Base;
    uint32_t NumberOfFunctions;
    uint32_t NumberOfNames;
    uint32_t AddressOfFunctions;
    uint32_t AddressOfNames;
    uint32_t AddressOfNameOrdinals;
};

struct IMAGE_IMPORT_DESCRIPTOR {
    union {
        uint32_t Characteristics;
        uint32_t OriginalFirstThunk;
    };
    uint32_t TimeDateStamp;
    uint32_t ForwarderChain;
    uint32_t Name;
    uint32_t FirstThunk;
};

struct IMAGE_THUNK_DATA32 {
    uint32_t AddressOfData;
};

struct IMAGE_THUNK_DATA64 {
    uint64_t AddressOfData;
};

struct IMAGE_IMPORT_BY_NAME {
    uint16_t Hint;
    char Name[1];
};

struct IMAGE_BASE_RELOCATION {
    uint32_t VirtualAddress;
    uint32_t SizeOfBlock;
};

struct IMAGE_BOUND_IMPORT_DESCRIPTOR {
    uint32_t TimeDateStamp;
    uint16_t OffsetModuleName;
    uint16_t NumberOfModuleForwarderRefs;
};

struct IMAGE_BOUND_FORWARDER_REF {
    uint32_t TimeDateStamp;
    uint16_t OffsetModuleName;
    uint16_t Reserved;
};

struct IMAGE_RESOURCE_DIRECTORY {
    uint32_t Characteristics;
    uint32_t TimeDateStamp;
    uint16_t MajorVersion;
    uint16_t MinorVersion;
    uint16_t NumberOfNamedEntries;
    uint16_t NumberOfIdEntries;
};

// Follows its directory, named entries first. Both fields hold offsets from
// the start of the resource directory when their high bit is set.
struct IMAGE_RESOURCE_DIRECTORY_ENTRY {
    uint32_t Name;         // high bit: offset of a length-prefixed UTF-16 name; else the ID in the low 16 bits
    uint32_t OffsetToData; // high bit: offset of a subdirectory; else offset of a data entry
};

struct IMAGE_RESOURCE_DATA_ENTRY {
    uint32_t OffsetToData; // an RVA, unlike the offsets that lead to it
    uint32_t Size;
    uint32_t CodePage;
    uint32_t Reserved;
};

// The load configuration grew with each linker release; its own Size field
// says how much of it a file holds. These are the whole structures.
struct IMAGE_LOAD_CONFIG_CODE_INTEGRITY {
    uint16_t Flags;
    uint16_t Catalog;
    uint32_t CatalogOffset;
    uint32_t Reserved;
};

struct IMAGE_LOAD_CONFIG_DIRECTORY32 {
    uint32_t Size;
    uint32_t TimeDateStamp;
    uint16_t MajorVersion;
    uint16_t MinorVersion;
    uint32_t GlobalFlagsClear;
    uint32_t GlobalFlagsSet;
    uint32_t CriticalSectionDefaultTimeout;
    uint32_t DeCommitFreeBlockThreshold;
    uint32_t DeCommitTotalFreeThreshold;
    uint32_t LockPrefixTable;
    uint32_t MaximumAllocationSize;
    uint32_t VirtualMemoryThreshold;
    uint32_t ProcessHeapFlags;
    uint32_t ProcessAffinityMask;
    uint16_t CSDVersion;
    uint16_t DependentLoadFlags;
    uint32_t EditList;
    uint32_t SecurityCookie;
    uint32_t SEHandlerTable;
    uint32_t SEHandlerCount;
    uint32_t GuardCFCheckFunctionPointer;
    uint32_t GuardCFDispatchFunctionPointer;
    uint32_t GuardCFFunctionTable;
    uint32_t GuardCFFunctionCount;
    uint32_t GuardFlags;
    IMAGE_LOAD_CONFIG_CODE_INTEGRITY CodeIntegrity;
    uint32_t GuardAddressTakenIatEntryTable;
    uint32_t GuardAddressTakenIatEntryCount;
    uint32_t GuardLongJumpTargetTable;
    uint32_t GuardLongJumpTargetCount;
    uint32_t DynamicValueRelocTable;
    uint32_t CHPEMetadataPointer;
    uint32_t GuardRFFailureRoutine;
    uint32_t GuardRFFailureRoutineFunctionPointer;
    uint32_t DynamicValueRelocTableOffset;
    uint16_t DynamicValueRelocTableSection;
    uint16_t Reserved2;
    uint32_t GuardRFVerifyStackPointerFunctionPointer;
    uint32_t HotPatchTableOffset;
    uint32_t Reserved3;
    uint32_t EnclaveConfigurationPointer;
    uint32_t VolatileMetadataPointer;
    uint32_t GuardEHContinuationTable;
    uint32_t GuardEHContinuationCount;
    uint32_t GuardXFGCheckFunctionPointer;
    uint32_t GuardXFGDispatchFunctionPointer;
    uint32_t GuardXFGTableDispatchFunctionPointer;
    uint32_t CastGuardOsDeterminedFailureMode;
    uint32_t GuardMemcpyFunctionPointer;
};

// Not the 32-bit layout widened: ProcessAffinityMask comes before
// ProcessHeapFlags here.
struct IMAGE_LOAD_CONFIG_DIRECTORY64 {
    uint32_t Size;
    uint32_t TimeDateStamp;
    uint16_t MajorVersion;
    uint16_t MinorVersion;
    uint32_t GlobalFlagsClear;
    uint32_t GlobalFlagsSet;
    uint32_t CriticalSectionDefaultTimeout;
    uint64_t DeCommitFreeBlockThreshold;
    uint64_t DeCommitTotalFreeThreshold;
    uint64_t LockPrefixTable;
    uint64_t MaximumAllocationSize;
    uint64_t VirtualMemoryThreshold;
    uint64_t ProcessAffinityMask;
    uint32_t ProcessHeapFlags;
    uint16_t CSDVersion;
    uint16_t DependentLoadFlags;
    uint64_t EditList;
    uint64_t SecurityCookie;
    uint64_t SEHandlerTable;
    uint64_t SEHandlerCount;
    uint64_t GuardCFCheckFunctionPointer;
    uint64_t GuardCFDispatchFunctionPointer;
    uint64_t GuardCFFunctionTable;
    uint64_t GuardCFFunctionCount;
    uint32_t GuardFlags;
    IMAGE_LOAD_CONFIG_CODE_INTEGRITY CodeIntegrity;
    uint64_t GuardAddressTakenIatEntryTable;
    uint64_t GuardAddressTakenIatEntryCount;
    uint64_t GuardLongJumpTargetTable;
    uint64_t GuardLongJumpTargetCount;
    uint64_t DynamicValueRelocTable;
    uint64_t CHPEMetadataPointer;
    uint64_t GuardRFFailureRoutine;
    uint64_t GuardRFFailureRoutineFunctionPointer;
    uint32_t DynamicValueRelocTableOffset;
    uint16_t DynamicValueRelocTableSection;
    uint16_t Reserved2;
    uint64_t GuardRFVerifyStackPointerFunctionPointer;
    uint32_t HotPatchTableOffset;
    uint32_t Reserved3;
    uint64_t EnclaveConfigurationPointer;
    uint64_t VolatileMetadataPointer;
    uint64_t GuardEHContinuationTable;
    uint64_t GuardEHContinuationCount;
    uint64_t GuardXFGCheckFunctionPointer;
    uint64_t GuardXFGDispatchFunctionPointer;
    uint64_t GuardXFGTableDispatchFunctionPointer;
    uint64_t CastGuardOsDeterminedFailureMode;
    uint64_t GuardMemcpyFunctionPointer;
};

static_assert(sizeof(IMAGE_LOAD_CONFIG_CODE_INTEGRITY) == 12);
static_assert(sizeof(IMAGE_LOAD_CONFIG_DIRECTORY32) == 0xC0);
static_assert(sizeof(IMAGE_LOAD_CONFIG_DIRECTORY64) == 0x140);

// What a CodeView debug entry's data starts with; the PDB path follows,
// NUL-terminated.
struct CV_INFO_PDB70 {
    uint32_t CvSignature; // "RSDS"
    uint32_t Data1;       // the GUID, in its four parts
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
    uint32_t Age;
};

struct CV_INFO_PDB20 {
    uint32_t CvSignature; // "NB10"
    uint32_t Offset;
    uint32_t Signature;
    uint32_t Age;
};

static_assert(sizeof(CV_INFO_PDB70) == 24);
static_assert(sizeof(CV_INFO_PDB20) == 16);

struct IMAGE_DEBUG_DIRECTORY {
    uint32_t Characteristics;
    uint32_t TimeDateStamp;
    uint16_t MajorVersion;
    uint16_t MinorVersion;
    uint32_t Type;
    uint32_t SizeOfData;
    uint32_t AddressOfRawData;
    uint32_t PointerToRawData;
};

// The exception directory's entries: x64 functions with their UNWIND_INFO,
// and ARM64 functions whose UnwindData is either packed unwind data (low two
// bits non-zero) or the RVA of their .xdata record.
struct IMAGE_RUNTIME_FUNCTION_ENTRY {
    uint32_t BeginAddress;
    uint32_t EndAddress;
    uint32_t UnwindInfoAddress;
};

struct IMAGE_ARM64_RUNTIME_FUNCTION_ENTRY {
    uint32_t BeginAddress;
    uint32_t UnwindData;
};

// The fixed start of an x64 UNWIND_INFO; its unwind codes follow.
struct UNWIND_INFO_HEADER {
    uint8_t VersionAndFlags; // version in bits 0-2, flags in bits 3-7
    uint8_t SizeOfProlog;
    uint8_t CountOfCodes;
    uint8_t FrameRegisterAndOffset; // register in bits 0-3, scaled offset in bits 4-7
};

struct IMAGE_TLS_DIRECTORY32 {
    uint32_t StartAddressOfRawData;
    uint32_t EndAddressOfRawData;
    uint32_t AddressOfIndex;
    uint32_t AddressOfCallBacks;
    uint32_t SizeOfZeroFill;
    uint32_t Characteristics;
};

struct IMAGE_TLS_DIRECTORY64 {
    uint64_t StartAddressOfRawData;
    uint64_t EndAddressOfRawData;
    uint64_t AddressOfIndex;
    uint64_t AddressOfCallBacks;
    uint32_t SizeOfZeroFill;
    uint32_t Characteristics;
};

// Attributes bit 0 set: the six addresses are RVAs. Clear: they are VAs, the
// form Visual C++ 6 wrote.
struct IMAGE_DELAYLOAD_DESCRIPTOR {
    uint32_t Attributes;
    uint32_t DllNameRVA;
    uint32_t ModuleHandleRVA;
    uint32_t ImportAddressTableRVA;
    uint32_t ImportNameTableRVA;
    uint32_t BoundImportAddressTableRVA;
    uint32_t UnloadInformationTableRVA;
    uint32_t TimeDateStamp;
};

#pragma pack(pop)

// Values the program tests for.
constexpr uint16_t IMAGE_DOS_SIGNATURE = 0x5A4D;    // "MZ"
constexpr uint32_t IMAGE_NT_SIGNATURE = 0x00004550; // "PE\0\0"
constexpr uint16_t IMAGE_FILE_MACHINE_I386 = 0x014C;
constexpr uint16_t IMAGE_FILE_MACHINE_AMD64 = 0x8664;
constexpr uint16_t IMAGE_FILE_MACHINE_ARM64 = 0xAA64;
constexpr uint16_t IMAGE_NT_OPTIONAL_HDR32_MAGIC = 0x10B;
constexpr uint16_t IMAGE_NT_OPTIONAL_HDR64_MAGIC = 0x20B;

enum ImageDirectoryEntry : int {
    IMAGE_DIRECTORY_ENTRY_EXPORT = 0,
    IMAGE_DIRECTORY_ENTRY_IMPORT = 1,
    IMAGE_DIRECTORY_ENTRY_RESOURCE = 2,
    IMAGE_DIRECTORY_ENTRY_EXCEPTION = 3,
    IMAGE_DIRECTORY_ENTRY_SECURITY = 4,
    IMAGE_DIRECTORY_ENTRY_BASERELOC = 5,
    IMAGE_DIRECTORY_ENTRY_DEBUG = 6,
    IMAGE_DIRECTORY_ENTRY_COPYRIGHT = 7,
    IMAGE_DIRECTORY_ENTRY_GLOBALPTR = 8,
    IMAGE_DIRECTORY_ENTRY_TLS = 9,
    IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG = 10,
    IMAGE_DIRECTORY_ENTRY_BOUND_IMPORT = 11,
    IMAGE_DIRECTORY_ENTRY_IAT = 12,
    IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT = 13,
    IMAGE_DIRECTORY_ENTRY_COM_DESCRIPTOR = 14,
};

// Offsets from the start of the NT headers (the signature) that the two header
// layouts fix: the data directory array and the section table that follows a
// full sixteen-entry directory.
constexpr uint32_t NT_DATA_DIRECTORY_OFFSET_32 = 0x78;
constexpr uint32_t NT_SECTION_TABLE_OFFSET_32 = 0xF8;
constexpr uint32_t NT_DATA_DIRECTORY_OFFSET_64 = 0x88;
constexpr uint32_t NT_SECTION_TABLE_OFFSET_64 = 0x108;

static_assert(sizeof(IMAGE_DOS_HEADER) == 64);
static_assert(sizeof(IMAGE_FILE_HEADER) == 20);
static_assert(sizeof(IMAGE_OPTIONAL_HEADER32) == 224);
static_assert(sizeof(IMAGE_OPTIONAL_HEADER64) == 240);
static_assert(sizeof(IMAGE_NT_HEADERS32) == NT_SECTION_TABLE_OFFSET_32);
static_assert(sizeof(IMAGE_NT_HEADERS64) == NT_SECTION_TABLE_OFFSET_64);
static_assert(sizeof(IMAGE_SECTION_HEADER) == 40);
static_assert(sizeof(IMAGE_EXPORT_DIRECTORY) == 40);
static_assert(sizeof(IMAGE_RUNTIME_FUNCTION_ENTRY) == 12);
static_assert(sizeof(IMAGE_ARM64_RUNTIME_FUNCTION_ENTRY) == 8);
static_assert(sizeof(UNWIND_INFO_HEADER) == 4);
static_assert(sizeof(IMAGE_IMPORT_DESCRIPTOR) == 20);
static_assert(sizeof(IMAGE_RESOURCE_DIRECTORY) == 16);
static_assert(sizeof(IMAGE_RESOURCE_DIRECTORY_ENTRY) == 8);
static_assert(sizeof(IMAGE_RESOURCE_DATA_ENTRY) == 16);
static_assert(sizeof(IMAGE_BASE_RELOCATION) == 8);
static_assert(sizeof(IMAGE_BOUND_IMPORT_DESCRIPTOR) == 8);
static_assert(sizeof(IMAGE_DEBUG_DIRECTORY) == 28);
static_assert(sizeof(IMAGE_DELAYLOAD_DESCRIPTOR) == 32);
