/*
 * Turns the numbers in a few PE header fields into readable text. Static tables pair flag bits or
 * enumeration values with their names in the format, and the small helpers pass them to flagNames
 * or valueName. fieldValueMeaning reads a field's value from the image, chooses what to do by the
 * field's id, and joins the names into one string. Every text shown to the user goes through
 * QCoreApplication::translate under the FieldMeaning context.
 */
#include "fieldmeaning.h"

#include "checksum.h"
#include "flagnames.h"
#include "headerfields.h"
#include "peimage.h"
#include <QCoreApplication>

namespace {

// Bit 0x0040 has no entry here, so a header with that bit set gets it from flagNames as "0x40",
// after the named flags.
const NamedFlag fileFlags[] = {
    {0x0001, "RELOCS_STRIPPED"},
    {0x0002, "EXECUTABLE_IMAGE"},
    {0x0004, "LINE_NUMS_STRIPPED"},
    {0x0008, "LOCAL_SYMS_STRIPPED"},
    {0x0010, "AGGRESSIVE_WS_TRIM"},
    {0x0020, "LARGE_ADDRESS_AWARE"},
    {0x0080, "BYTES_REVERSED_LO"},
    {0x0100, "32BIT_MACHINE"},
    {0x0200, "DEBUG_STRIPPED"},
    {0x0400, "REMOVABLE_RUN_FROM_SWAP"},
    {0x0800, "NET_RUN_FROM_SWAP"},
    {0x1000, "SYSTEM"},
    {0x2000, "DLL"},
    {0x4000, "UP_SYSTEM_ONLY"},
    {0x8000, "BYTES_REVERSED_HI"},
};

// No bit below 0x0020 is named. A value of 0x0161 gives "HIGH_ENTROPY_VA | DYNAMIC_BASE |
// NX_COMPAT | 0x1": the names come in table order, then the unnamed remainder.
const NamedFlag dllFlags[] = {
    {0x0020, "HIGH_ENTROPY_VA"}, {0x0040, "DYNAMIC_BASE"},          {0x0080, "FORCE_INTEGRITY"},
    {0x0100, "NX_COMPAT"},       {0x0200, "NO_ISOLATION"},          {0x0400, "NO_SEH"},
    {0x0800, "NO_BIND"},         {0x1000, "APPCONTAINER"},          {0x2000, "WDM_DRIVER"},
    {0x4000, "GUARD_CF"},        {0x8000, "TERMINAL_SERVER_AWARE"},
};

// Bits 20 to 23 hold the alignment and are named apart.
const NamedFlag sectionFlags[] = {
    {0x00000008, "TYPE_NO_PAD"},
    {0x00000020, "CNT_CODE"},
    {0x00000040, "CNT_INITIALIZED_DATA"},
    {0x00000080, "CNT_UNINITIALIZED_DATA"},
    {0x00000100, "LNK_OTHER"},
    {0x00000200, "LNK_INFO"},
    {0x00000800, "LNK_REMOVE"},
    {0x00001000, "LNK_COMDAT"},
    {0x00008000, "GPREL"},
    {0x01000000, "LNK_NRELOC_OVFL"},
    {0x02000000, "MEM_DISCARDABLE"},
    {0x04000000, "MEM_NOT_CACHED"},
    {0x08000000, "MEM_NOT_PAGED"},
    {0x10000000, "MEM_SHARED"},
    {0x20000000, "MEM_EXECUTE"},
    {0x40000000, "MEM_READ"},
    {0x80000000, "MEM_WRITE"},
};

// Looked up by exact value. Zero has its own entry, so only a value missing from the table comes
// back empty.
const NamedFlag machines[] = {
    {0x0000, "UNKNOWN"},   {0x014C, "I386"},      {0x0162, "R3000"},       {0x0166, "R4000"},       {0x0168, "R10000"},
    {0x0169, "WCEMIPSV2"}, {0x0184, "ALPHA"},     {0x01A2, "SH3"},         {0x01A3, "SH3DSP"},      {0x01A6, "SH4"},
    {0x01A8, "SH5"},       {0x01C0, "ARM"},       {0x01C2, "THUMB"},       {0x01C4, "ARMNT"},       {0x01D3, "AM33"},
    {0x01F0, "POWERPC"},   {0x01F1, "POWERPCFP"}, {0x0200, "IA64"},        {0x0266, "MIPS16"},      {0x0284, "ALPHA64"},
    {0x0366, "MIPSFPU"},   {0x0466, "MIPSFPU16"}, {0x0520, "TRICORE"},     {0x0EBC, "EBC"},         {0x5032, "RISCV32"},
    {0x5064, "RISCV64"},   {0x5128, "RISCV128"},  {0x6232, "LOONGARCH32"}, {0x6264, "LOONGARCH64"}, {0x8664, "AMD64"},
    {0x9041, "M32R"},      {0xA641, "ARM64EC"},   {0xA64E, "ARM64X"},      {0xAA64, "ARM64"},
};

// A value missing here, such as 4 or 6, gets an empty name, and fieldValueMeaning shows its
// unknown-subsystem text instead.
const NamedFlag subsystems[] = {
    {0, "UNKNOWN"},
    {1, "NATIVE"},
    {2, "WINDOWS_GUI"},
    {3, "WINDOWS_CUI"},
    {5, "OS2_CUI"},
    {7, "POSIX_CUI"},
    {8, "NATIVE_WINDOWS"},
    {9, "WINDOWS_CE_GUI"},
    {10, "EFI_APPLICATION"},
    {11, "EFI_BOOT_SERVICE_DRIVER"},
    {12, "EFI_RUNTIME_DRIVER"},
    {13, "EFI_ROM"},
    {14, "XBOX"},
    {16, "WINDOWS_BOOT_APPLICATION"},
};

// Joins the names with " | ". An empty list becomes a translated placeholder, so a flag word of 0
// still shows some text.
QString joined(const QStringList& names)
{
    return names.isEmpty() ? QCoreApplication::translate("FieldMeaning", "(无)") : names.join(QStringLiteral(" | "));
}

} // namespace

QStringList fileCharacteristicsNames(quint16 value)
{
    return flagNames(value, fileFlags);
}

QStringList dllCharacteristicsNames(quint16 value)
{
    return flagNames(value, dllFlags);
}

QStringList sectionCharacteristicsNames(quint32 value)
{
    // The four alignment bits are passed as ignored, so flagNames neither names them nor lists
    // them as stray hex.
    QStringList names = flagNames(value, sectionFlags, 0x00F00000u);
    // Example: 0x60500020 has nibble 5, so "ALIGN_16BYTES" follows CNT_CODE, MEM_EXECUTE and
    // MEM_READ. Nibble 0 adds nothing.
    const quint32 alignment = (value >> 20) & 0xF;
    if (alignment >= 1 && alignment <= 14)
        names << QStringLiteral("ALIGN_%1BYTES").arg(1u << (alignment - 1));
    else if (alignment == 15)
        names << QStringLiteral("ALIGN(0xf)");
    return names;
}

QString machineName(quint16 machine)
{
    return valueName(machine, machines);
}

QString subsystemName(quint16 subsystem)
{
    return valueName(subsystem, subsystems);
}

QString fieldValueMeaning(const PeImage& image, const HeaderField& field)
{
    // The value is read once, up front. readFieldValue gives 0 for a field outside the file, and
    // each branch narrows the value to the width its table takes.
    const quint64 value = readFieldValue(image, field);
    if (field.id == QLatin1String("File.Machine")) {
        const QString name = machineName(quint16(value));
        // An empty name means the value is not in the machine table.
        QString meaning = name.isEmpty() ? QCoreApplication::translate("FieldMeaning", "未知机器类型") : name;
        // The layout comes from Magic, as the loader takes it; a reader that
        // goes by Machine would take such a file otherwise.
        const QString layout = image.is32Bit() ? QStringLiteral("PE32") : QStringLiteral("PE32+");
        // The two notes exclude each other. A contradiction between Machine and Magic takes
        // precedence; otherwise the invalid-Magic note needs the NT headers to exist.
        if (image.machineContradictsMagic())
            meaning +=
                QCoreApplication::translate("FieldMeaning", "；与可选头的Magic不一致，按Magic读作%1").arg(layout);
        else if (image.ntHeaders32() && !image.magicIsKnown())
            meaning += QCoreApplication::translate("FieldMeaning", "；可选头的Magic无效，按Machine读作%1").arg(layout);
        return meaning;
    }
    if (field.id == QLatin1String("File.Characteristics"))
        return joined(fileCharacteristicsNames(quint16(value)));
    if (field.id == QLatin1String("Optional.DllCharacteristics"))
        return joined(dllCharacteristicsNames(quint16(value)));
    if (field.id == QLatin1String("Optional.Subsystem")) {
        const QString name = subsystemName(quint16(value));
        return name.isEmpty() ? QCoreApplication::translate("FieldMeaning", "未知子系统") : name;
    }
    if (field.id == QLatin1String("Optional.CheckSum")) {
        const ChecksumComparison sums = checksumMatches(image);
        // Prints the computed sum as eight zero-padded hex digits, then whether it equals the
        // stored sum.
        return QCoreApplication::translate("FieldMeaning", "计算值: %1 (%2)")
            .arg(sums.computed, 8, 16, QLatin1Char('0'))
            .arg(sums.matches() ? QCoreApplication::translate("FieldMeaning", "一致")
                                : QCoreApplication::translate("FieldMeaning", "不一致"));
    }
    // "Section[N].Characteristics": asked for every field of every section,
    // so compared, not matched.
    if (field.id.startsWith(QLatin1String("Section[")) && field.id.endsWith(QLatin1String("].Characteristics")) &&
        field.id.count(QLatin1Char('.')) == 1)
        return joined(sectionCharacteristicsNames(quint32(value)));
    return QString();
}
