/*
 * Builds the delay import page and the per-DLL function tables. delayImportRows emits one row per
 * descriptor, with a note from dllNote and its fields at depth 1, followed by page notices.
 * DelayImportFunctionList serves one DLL's functions as text by row and column, with column
 * headers from functionHeaders. delayImportFunctionTable copies every non-null cell of that list
 * into a CellTable. The int overload walks the image again and picks a descriptor by index.
 */
#include "delayimportrows.h"

#include "headerfields.h"
#include "peimage.h"
#include "truncatedrow.h"
#include "valuetext.h"
#include <QCoreApplication>

namespace {

// The note of a DLL's row: how many functions it has, or what stops them
// from being read.
QString dllNote(const DelayImportDescriptor& dll)
{
    // A DLL can collect several remarks, joined with a full-width semicolon.
    QStringList parts;
    if (!dll.nameFound)
        parts << QCoreApplication::translate("DelayImportRows", "DLL名称不在文件中");
    // A name table outside the file replaces the function count, since no function could be read.
    if (dll.nameTableOutside) {
        parts << QCoreApplication::translate("DelayImportRows", "名称表不在文件中");
    } else {
        parts << (dll.functionsTruncated ? QCoreApplication::translate("DelayImportRows", "共%1个函数(已截断)")
                                         : QCoreApplication::translate("DelayImportRows", "共%1个函数"))
                     .arg(dll.functions.size());
        if (dll.nameTableCut)
            parts << QCoreApplication::translate("DelayImportRows", "名称表超出文件末尾");
        // A missing IAT is mentioned only when there are functions it would hold.
        if (dll.addressTableOutside && !dll.functions.isEmpty())
            parts << QCoreApplication::translate("DelayImportRows", "IAT不在文件中");
    }
    if (!dll.usesRvas)
        parts << QCoreApplication::translate("DelayImportRows", "旧格式(VA)");
    return parts.join(QCoreApplication::translate("DelayImportRows", "；"));
}

} // namespace

FieldRowList* delayImportRows(const PeImage& image)
{
    if (!image.fileBuffer())
        return new FieldRowList;
    // Walks the image and delegates. The second overload checks the buffer itself, so it also
    // works with a walk made elsewhere.
    return delayImportRows(image, walkDelayImports(image));
}

FieldRowList* delayImportRows(const PeImage& image, const DelayImportWalk& walk)
{
    auto* list = new FieldRowList;
    if (!image.fileBuffer())
        return list;
    for (int d = 0; d < walk.descriptors.size(); ++d) {
        const DelayImportDescriptor& dll = walk.descriptors[d];
        // Without a readable name, the row is labelled with the descriptor's index d.
        const QString name = dll.nameFound ? QString::fromUtf8(dll.dllName) : QStringLiteral("DelayImport[%1]").arg(d);
        list->append(makeRow(name, QString(), 0, nullptr, dllNote(dll)));
        for (const HeaderField& field : delayImportDescriptorFields(image, dll.offset, d)) {
            FieldRow* row = makeFieldRow(image, field);
            // Only the TimeDateStamp note has a %1, filled with the formatted time.
            if (field.id.endsWith(QLatin1String(".TimeDateStamp")))
                row->note = row->note.arg(PeImage::formatTimeStamp(quint32(readFieldValue(image, field))));
            row->depth = 1;
            list->append(row);
        }
    }
    if (walk.cut)
        list->append(makeNotice(QCoreApplication::translate("DelayImportRows", "延迟导入表超出文件末尾")));
    if (walk.truncated)
        list->append(makeNotice(truncatedRowText()));
    // These three notices are exclusive and come last. "Empty" is given only when the table is not
    // also cut, because a cut table already has its own notice.
    if (!walk.present)
        list->append(makeNotice(QCoreApplication::translate("DelayImportRows", "无延迟导入表")));
    else if (walk.firstOffset < 0)
        list->append(makeNotice(QCoreApplication::translate("DelayImportRows", "延迟导入表不在任何节中")));
    else if (walk.descriptors.isEmpty() && !walk.cut)
        list->append(makeNotice(QCoreApplication::translate("DelayImportRows", "延迟导入表为空")));
    return list;
}

namespace {

// The labels of a DLL's function table: the two optional tables get a column
// when the descriptor names them.
QStringList functionHeaders(const DelayImportDescriptor& dll)
{
    QStringList headers{QCoreApplication::translate("DelayImportRows", "函数名"),
                        QCoreApplication::translate("DelayImportRows", "提示"),
                        QCoreApplication::translate("DelayImportRows", "IAT偏移"),
                        QCoreApplication::translate("DelayImportRows", "IAT值"),
                        QCoreApplication::translate("DelayImportRows", "INT值")};
    // The optional columns are appended bound first, then unload, which text() relies on when it
    // maps columns 5 and up.
    if (dll.hasBoundTable)
        headers << QCoreApplication::translate("DelayImportRows", "绑定IAT值");
    if (dll.hasUnloadTable)
        headers << QCoreApplication::translate("DelayImportRows", "卸载IAT值");
    return headers;
}

} // namespace

DelayImportFunctionList::DelayImportFunctionList(const PeImage* image, const DelayImportDescriptor& dll)
    : TextList(image, functionHeaders(dll)), dll(dll), digits(image->is32Bit() ? 8 : 16)
{
}

QString DelayImportFunctionList::text(int row, int column) const
{
    // The row past the last function is the truncation row that rowCount adds; only its column 0
    // has text.
    if (row >= dll.functions.size())
        return column == 0 ? truncatedRowText() : QString();
    const DelayImportFunction& function = dll.functions[row];
    switch (column) {
    case 0:
        // An import by ordinal shows the ordinal in hex; tips gives the decimal value.
        if (function.byOrdinal)
            return QCoreApplication::translate("DelayImportRows", "序号: %1").arg(listHexString(function.ordinal, 4));
        if (function.nameFound) {
            // A cell, even for an empty name: a null text is no cell at all.
            const QString name = QString::fromUtf8(function.name);
            return name.isNull() ? QStringLiteral("") : name;
        }
        return QCoreApplication::translate("DelayImportRows", "(名称不在文件中)");
    case 1:
        // A hint exists only for an import by name whose name was read.
        return !function.byOrdinal && function.nameFound ? listHexString(function.hint, 4) : QString();
    case 2:
        // A negative iatOffset means the IAT slot is not in the file, so both IAT columns stay
        // blank.
        return function.iatOffset >= 0 ? listHexString(quint64(function.iatOffset), 8) : QString();
    case 3:
        return function.iatOffset >= 0 ? listHexString(function.iatValue, digits) : QString();
    case 4:
        return listHexString(function.intValue, digits);
    default:
        break;
    }
    // The bound column comes first when there is one.
    if (column == 5 && dll.hasBoundTable)
        return function.hasBoundValue ? listHexString(function.boundValue, digits) : QString();
    if (column == columnCount() - 1 && dll.hasUnloadTable)
        return function.hasUnloadValue ? listHexString(function.unloadValue, digits) : QString();
    return {};
}

CellTips DelayImportFunctionList::tips(int row, int column) const
{
    if (row >= dll.functions.size())
        return {};
    const DelayImportFunction& function = dll.functions[row];
    if (column == 0 && function.byOrdinal)
        return {QCoreApplication::translate("DelayImportRows", "十进制: %1").arg(function.ordinal), QString()};
    // The INT value's tip gives the file offset it was read from.
    if (column == 4)
        return {
            QCoreApplication::translate("DelayImportRows", "文件偏移: %1").arg(listHexString(function.intOffset, 8)),
            QString()};
    return {};
}

CellTable delayImportFunctionTable(const PeImage& image, const DelayImportDescriptor& dll)
{
    // The table copies the headers and the cell texts, so it does not depend on this local list
    // after returning.
    const DelayImportFunctionList list(&image, dll);
    CellTable table;
    table.headers = list.headers();
    const int columns = list.columnCount();
    const int count = list.rowCount();
    table.rows.reserve(count);
    for (int row = 0; row < count; ++row) {
        QVector<Cell> cells(columns);
        for (int column = 0; column < columns; ++column) {
            const QString text = list.text(row, column);
            // A null text leaves the default Cell in place, which is how the table marks "no
            // cell".
            if (text.isNull())
                continue;
            const CellTips tips = list.tips(row, column);
            cells[column] = Cell(text, tips.statusTip, tips.toolTip);
        }
        table.rows.append(cells);
    }
    return table;
}

CellTable delayImportFunctionTable(const PeImage& image, int dll)
{
    if (!image.fileBuffer() || dll < 0)
        return {};
    // Each call walks the image anew; the index counts descriptors in walk order.
    const DelayImportWalk walk = walkDelayImports(image);
    if (dll >= walk.descriptors.size())
        return {};
    return delayImportFunctionTable(image, walk.descriptors[dll]);
}
