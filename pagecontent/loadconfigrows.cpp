/*
 * Builds the rows of the load configuration page. It walks the image's load configuration and
 * turns each field that its Size covers into a field row. A few of those rows get notes filled
 * with derived text: the size remarks, the time stamp, the guard flag names, and the heap and
 * load-library flag names. It then appends the SEH handler and CFG function tables, each as a
 * heading row with its entries indented under it. Without a file buffer the returned list is
 * empty; without a load configuration, or with one outside every section, it holds a single
 * notice.
 */
#include "loadconfigrows.h"

#include "flagnames.h"
#include "headerfields.h"
#include "listreader.h"
#include "loadconfigwalk.h"
#include "peimage.h"
#include "truncatedrow.h"
#include "valuetext.h"
#include <QCoreApplication>

namespace {

// HeapCreate's options, as the process heap takes them.
const NamedFlag heapFlags[] = {
    {0x00000001, "HEAP_NO_SERIALIZE"},          {0x00000002, "HEAP_GROWABLE"},
    {0x00000004, "HEAP_GENERATE_EXCEPTIONS"},   {0x00000008, "HEAP_ZERO_MEMORY"},
    {0x00000010, "HEAP_REALLOC_IN_PLACE_ONLY"}, {0x00000020, "HEAP_TAIL_CHECKING_ENABLED"},
    {0x00000040, "HEAP_FREE_CHECKING_ENABLED"}, {0x00000080, "HEAP_DISABLE_COALESCE_ON_FREE"},
    {0x00010000, "HEAP_CREATE_ALIGN_16"},       {0x00020000, "HEAP_CREATE_ENABLE_TRACING"},
    {0x00040000, "HEAP_CREATE_ENABLE_EXECUTE"},
};

// LoadLibraryEx's flags; the loader takes the search ones for the image's
// dependencies.
const NamedFlag loadLibraryFlags[] = {
    {0x0001, "DONT_RESOLVE_DLL_REFERENCES"},         {0x0002, "LOAD_LIBRARY_AS_DATAFILE"},
    {0x0008, "LOAD_WITH_ALTERED_SEARCH_PATH"},       {0x0010, "LOAD_IGNORE_CODE_AUTHZ_LEVEL"},
    {0x0020, "LOAD_LIBRARY_AS_IMAGE_RESOURCE"},      {0x0040, "LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE"},
    {0x0080, "LOAD_LIBRARY_REQUIRE_SIGNED_TARGET"},  {0x0100, "LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR"},
    {0x0200, "LOAD_LIBRARY_SEARCH_APPLICATION_DIR"}, {0x0400, "LOAD_LIBRARY_SEARCH_USER_DIRS"},
    {0x0800, "LOAD_LIBRARY_SEARCH_SYSTEM32"},        {0x1000, "LOAD_LIBRARY_SEARCH_DEFAULT_DIRS"},
    {0x2000, "LOAD_LIBRARY_SAFE_CURRENT_DIRS"},
};

// Text for the Size field's note, in hex. It is empty when the declared size fits the known
// structure and equals the data directory's size. Otherwise it holds one or both remarks in
// parentheses, joined by the translated separator. For example, declaredSize 0x140, fullSize 0x138
// and directorySize 0x40 give both remarks.
QString sizeNote(const LoadConfigWalk& walk, quint32 fullSize)
{
    QStringList parts;
    if (walk.declaredSize > fullSize)
        parts
            << QCoreApplication::translate("LoadConfigRows", "大于已知的结构(%1)，只显示已知字段").arg(fullSize, 0, 16);
    if (walk.directorySize != walk.declaredSize)
        parts << QCoreApplication::translate("LoadConfigRows", "数据目录中为%1").arg(walk.directorySize, 0, 16);
    return parts.isEmpty()
               ? QString()
               : QStringLiteral(" (%1)").arg(parts.join(QCoreApplication::translate("LoadConfigRows", "，")));
}

QString guardFlagsNote(quint32 flags)
{
    // When no name applies, the translated word for none stands in its place.
    QString text = guardFlagNames(flags).join(QStringLiteral(" | "));
    if (text.isEmpty())
        text = QCoreApplication::translate("LoadConfigRows", "无");
    // A stride of 0 adds nothing; a nonzero one is the count of extra bytes each CFG
    // function-table entry carries.
    if (const int stride = guardCfStride(flags))
        text += QCoreApplication::translate("LoadConfigRows", "   函数表项附加字节: %1").arg(stride);
    return text;
}

// Where the code an entry names lies: "偏移: 4a0   节: .text", "-" for
// each that it lacks.
QString placeOf(const ListReader& reader, quint32 rva)
{
    // rvaToFoa giving 0 is read as "not in the file", so both the offset and the section show "-".
    const quint32 offset = reader.rvaToFoa(rva);
    return QCoreApplication::translate("LoadConfigRows", "偏移: %1   节: %2")
        .arg(offset ? QString::number(offset, 16) : QStringLiteral("-"))
        .arg(offset ? reader.sectionNameOfFoa(offset) : QStringLiteral("-"));
}

} // namespace

FieldRowList* loadConfigRows(const PeImage& image)
{
    auto* list = new FieldRowList;
    // With no file buffer nothing can be read, so the list stays empty rather than holding a
    // notice.
    if (!image.fileBuffer())
        return list;
    const LoadConfigWalk walk = walkLoadConfig(image);
    if (!walk.present) {
        list->append(makeNotice(QCoreApplication::translate("LoadConfigRows", "无加载配置")));
        return list;
    }
    // A negative offset means the directory's RVA maps into no section, so no field can be read
    // from the file.
    if (walk.directoryOffset < 0) {
        list->append(makeNotice(QCoreApplication::translate("LoadConfigRows", "加载配置不在任何节中")));
        return list;
    }
    const quint64 structure = quint64(walk.directoryOffset);
    // loadConfigFields gets the structure's offset and walk.coveredSize, so only fields inside
    // that span become rows.
    for (const HeaderField& field : loadConfigFields(image, structure, walk.coveredSize)) {
        FieldRow* row = makeFieldRow(image, field);
        // Fields are matched by id. The first three notes take the derived text through arg, so
        // each note must hold a %1. The time stamp is read afresh from the file, while the two
        // flag fields use the value already in the row.
        if (field.id == QLatin1String("LoadConfig.Size"))
            row->note = row->note.arg(sizeNote(walk, fullLoadConfigSize(image)));
        else if (field.id == QLatin1String("LoadConfig.TimeDateStamp"))
            row->note = row->note.arg(PeImage::formatTimeStamp(quint32(readFieldValue(image, field))));
        else if (field.id == QLatin1String("LoadConfig.GuardFlags"))
            row->note = row->note.arg(guardFlagsNote(walk.guardFlags));
        else if (field.id == QLatin1String("LoadConfig.ProcessHeapFlags"))
            row->note = noteWithFlagNames(row->note, flagNames(quint32(row->value), heapFlags));
        else if (field.id == QLatin1String("LoadConfig.DependentLoadFlags"))
            row->note = noteWithFlagNames(row->note, flagNames(quint32(row->value), loadLibraryFlags));
        list->append(row);
    }

    // Table addresses are pointer sized: 4 bytes on PE32, 8 otherwise.
    const int pointerSize = image.is32Bit() ? 4 : 8;
    ListReader reader(image);
    // An absent table adds nothing. A present one adds a heading row with its address, its
    // declared count and where it lies. Then come one depth-1 row per entry read, and depth-1
    // notices for entries outside the file and for a cut list.
    const auto addTable = [&](const QString& name, const QString& entryName, const LoadConfigTable& table) {
        if (!table.present)
            return;
        const QString where = table.offset < 0
                                  ? QCoreApplication::translate("LoadConfigRows", "不在任何节中")
                                  : QCoreApplication::translate("LoadConfigRows", "偏移: %1").arg(table.offset, 0, 16);
        list->append(
            makeRow(name, fieldValueText(table.address, pointerSize), 0, nullptr,
                    QCoreApplication::translate("LoadConfigRows", "%1项   %2").arg(table.declaredCount).arg(where),
                    table.address));
        for (int i = 0; i < table.entries.size(); ++i) {
            const LoadConfigTable::Entry& entry = table.entries[i];
            QString note = placeOf(reader, entry.rva);
            // Only entries wider than 4 bytes show flags, placed before the location text.
            if (table.entrySize > 4)
                note = QCoreApplication::translate("LoadConfigRows", "标志: %1   ").arg(entry.flags, 0, 16) + note;
            // Each entry row spans the 4 bytes at entry.offset and is named through the %1 in
            // entryName, e.g. SEHandler[0].
            FieldRow* row = makeRow(entryName.arg(i), fieldValueText(entry.rva, 4), 4, image.bytesAt(entry.offset, 4),
                                    note, entry.rva);
            row->depth = 1;
            list->append(row);
        }
        if (table.entriesOutsideFile > 0)
            list->append(makeNotice(
                QCoreApplication::translate("LoadConfigRows", "%1项不在文件中").arg(table.entriesOutsideFile), 1));
        if (table.truncated)
            list->append(makeNotice(truncatedRowText(), 1));
    };
    // SEH first, then CFG: this order is the order of the tables on the page.
    addTable(QCoreApplication::translate("LoadConfigRows", "SEH处理函数表"), QStringLiteral("SEHandler[%1]"),
             walk.seHandlers);
    addTable(QCoreApplication::translate("LoadConfigRows", "CFG函数表"), QStringLiteral("GuardCFFunction[%1]"),
             walk.guardCfFunctions);
    return list;
}
