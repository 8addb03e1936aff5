#pragma once

// Upper bounds on the lists a walk returns. A hostile file can claim counts in
// the billions over megabytes of non-zero bytes; these stop such a list after
// far more entries than any real image holds, so memory and time stay bounded.
// Every walk that stops at a limit says so (its `truncated` flag), and the
// pages show that in a last row.

// Every list of a page costs about a kilobyte a row in the models that show
// it, so a limit is also a memory bound: 2^17 rows take some 130 MiB.

// Exported functions: ordinals and name-table indices are 16 bits, so a real
// address table has at most 65,536 reachable entries; the limit leaves twice
// that.
constexpr int kMaxExportedFunctions = 1 << 17;
// Exported names: each names one of those 65,536 entries, so a real name table
// is no longer; name-table positions beyond this are not read.
constexpr int kMaxExportedNames = 1 << 17;
// Debug directory entries: a linker writes one per kind of debug data, and
// fewer than twenty kinds exist; a hostile Size claims 150 million.
constexpr int kMaxDebugEntries = 1 << 8;
// Entries of one POGO debug record shown: one per section contribution
// (".text$mn", ".rdata$zzzdbg", ...), tens in a real image; the page shows the
// first ones, and the bound keeps every debug entry's rows together small.
constexpr int kMaxPogoEntries = 1 << 7;
// Bytes of a PDB path read: paths beyond MAX_PATH (260) are rare; this also
// bounds a path that runs on over megabytes without a terminator.
constexpr int kMaxPdbPathLength = 1 << 10;
// Bytes of a REPRO hash shown: linkers write 32 (SHA-256).
constexpr int kMaxReproHashBytes = 64;
// Safe exception handlers (PE32): one per function with a handler, hundreds to
// a few thousand in a real image; SEHandlerCount can claim four billion.
constexpr int kMaxSehHandlers = 1 << 16;
// Control flow guard functions: one per function whose address is taken;
// large DLLs list tens of thousands.
constexpr int kMaxGuardCfFunctions = 1 << 17;
// Import descriptors: real images import from tens, at most a few thousand,
// DLLs.
constexpr int kMaxImportDescriptors = 1 << 14;
// Thunks of one DLL: real import tables hold up to tens of thousands, and a
// DLL has no more than 65,536 functions to import.
constexpr int kMaxThunksPerDll = 1 << 17;
// Relocation blocks: one per 4 KiB page that holds relocated addresses; 2^18
// blocks cover 1 GiB of such pages, far beyond any real image.
constexpr int kMaxRelocBlocks = 1 << 18;
// Bound import descriptors: one per bound DLL, and those are imported DLLs.
constexpr int kMaxBoundImportDescriptors = 1 << 14;
// Sections shown on the section table page (thirteen rows each): real images
// have tens; the format allows 65,535.
constexpr int kMaxSectionsShown = 1 << 12;
// TLS callbacks: a real array holds a handful; a hostile one runs on to the
// end of the file.
constexpr int kMaxTlsCallbacks = 1 << 12;
// Exception directory entries: one per function with unwind data. Large real
// DLLs list tens of thousands (the very largest, a browser's, more than this
// and are shown cut); a hostile Size claims up to 357 million. 2^18 rows is
// the relocation page's bound.
constexpr int kMaxExceptionEntries = 1 << 18;
// Rich header entries: one per tool and build that made the image's objects,
// tens in a real header; a hostile DOS stub can run to the end of the file.
constexpr int kMaxRichEntries = 1 << 10;
// Resource directories and data entries: a directory holds at most 2 × 65,535
// entries and a real tree a few thousand in all; a tree of shared
// subdirectories would otherwise multiply without end.
constexpr int kMaxResourceNodes = 1 << 17;
// Resource tree depth: the loader reads three levels below the root; deeper
// directories are shown but not walked.
constexpr int kMaxResourceDepth = 8;
// Characters of a resource name read: real names are identifiers of a few
// dozen characters; the length word allows 65,535.
constexpr int kMaxResourceNameLength = 256;
// Delay-load descriptors: one per delay-loaded DLL; real programs delay-load
// a handful, and no more DLLs than an import table names.
constexpr int kMaxDelayImportDescriptors = 1 << 14;
// Delay-loaded functions of all DLLs together, the bound of each DLL's list
// too: a DLL has no more than 65,536 functions to import. Counted over all
// DLLs because a hostile table can point thousands of descriptors at one long
// name table.
constexpr int kMaxDelayImportFunctions = 1 << 17;
// WIN_CERTIFICATE entries of the certificate table: signing tools write one
// (further signatures nest inside it); a hostile Size of four gigabytes holds
// half a billion 8-byte entries, each of which the page decodes.
constexpr int kMaxCertificateEntries = 1 << 8;
// Strings listed by the strings scan: a 26 MiB DLL holds 390,000 runs of four
// printable bytes (most of them chance bytes of code), a 300 MiB image some
// millions; nobody reads past the first thousands, and the find box reaches
// the rest. Each listed string costs its text and some 40 bytes, so 2^20 of
// them stay near 100 MiB.
constexpr int kMaxStringsListed = 1 << 20;
// Characters of a listed string's text: real messages and paths are far
// shorter; a run of printable bytes can fill a whole data section.
constexpr int kMaxFoundStringText = 1 << 10;
// Instructions of one disassembly: a view shows a stretch of code from one
// address, and the longest real functions run to a few thousand
// instructions; 2^16 rows (some 64 MiB in a page's models) go well past one
// and a user starts again from any row further on.
constexpr int kMaxDisassembledInstructions = 1 << 16;
