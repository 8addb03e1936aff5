#include "delayimportrows.h"

#include "headerfields.h"
#include "peimage.h"
#include "truncatedrow.h"
#include "valuetext.h"
#include <QCoreApplication>

namespace {

// Lower-case hexadecimal; zero-filled to `digits` only under the full-bytes
// switch, as in the import page's thunk table.
QString hexText(quint64 value, int digits)
{
    return QStringLiteral("%1").arg(value, valueStyle().fullBytes ? digits : 0, 16, QLatin1Char('0'));
}

// The note of a DLL's row: how many functions it has, or what stops them
// from being read.
QString dllNote(const DelayImportDescriptor& dll)
{
    QStringList parts;
    if (!dll.nameFound)
        parts << QCoreApplication::translate("DelayImportRows", "DLL名称不在文件中");
    if (dll.nameTableOutside) {
        parts << QCoreApplication::translate("DelayImportRows", "名称表不在文件中");
    } else {
        parts << (dll.functionsTruncated ? QCoreApplication::translate("DelayImportRows", "共%1个函数(已截断)")
                                         : QCoreApplication::translate("DelayImportRows", "共%1个函数"))
                     .arg(dll.functions.size());
        if (dll.nameTableCut)
            parts << QCoreApplication::translate("DelayImportRows", "名称表超出文件末尾");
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
    return delayImportRows(image, walkDelayImports(image));
}

FieldRowList* delayImportRows(const PeImage& image, const DelayImportWalk& walk)
{
    auto* list = new FieldRowList;
    if (!image.fileBuffer())
        return list;
    for (int d = 0; d < walk.descriptors.size(); ++d) {
        const DelayImportDescriptor& dll = walk.descriptors[d];
        const QString name = dll.nameFound ? QString::fromUtf8(dll.dllName) : QStringLiteral("DelayImport[%1]").arg(d);
        list->append(makeRow(name, QString(), 0, nullptr, dllNote(dll)));
        for (const HeaderField& field : delayImportDescriptorFields(image, dll.offset, d)) {
            FieldRow* row = makeFieldRow(image, field);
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
    if (!walk.present)
        list->append(makeNotice(QCoreApplication::translate("DelayImportRows", "无延迟导入表")));
    else if (walk.firstOffset < 0)
        list->append(makeNotice(QCoreApplication::translate("DelayImportRows", "延迟导入表不在任何节中")));
    else if (walk.descriptors.isEmpty() && !walk.cut)
        list->append(makeNotice(QCoreApplication::translate("DelayImportRows", "延迟导入表为空")));
    return list;
}

CellTable delayImportFunctionTable(const PeImage& image, const DelayImportDescriptor& dll)
{
    CellTable table;
    // The two optional tables get a column when the descriptor names them.
    const bool bound = dll.hasBoundTable;
    const bool unload = dll.hasUnloadTable;
    table.headers = QStringList{QCoreApplication::translate("DelayImportRows", "函数名"),
                                QCoreApplication::translate("DelayImportRows", "提示"),
                                QCoreApplication::translate("DelayImportRows", "IAT偏移"),
                                QCoreApplication::translate("DelayImportRows", "IAT值"),
                                QCoreApplication::translate("DelayImportRows", "INT值")};
    if (bound)
        table.headers << QCoreApplication::translate("DelayImportRows", "绑定IAT值");
    if (unload)
        table.headers << QCoreApplication::translate("DelayImportRows", "卸载IAT值");
    const int columns = table.headers.size();

    const int digits = image.is32Bit() ? 8 : 16;
    const int count = dll.functions.size();
    table.rows.reserve(count + 1);
    for (int k = 0; k < count; ++k) {
        const DelayImportFunction& function = dll.functions[k];
        QVector<Cell> cells(columns);
        if (function.byOrdinal) {
            cells[0] =
                Cell(QCoreApplication::translate("DelayImportRows", "序号: %1").arg(hexText(function.ordinal, 4)),
                     QCoreApplication::translate("DelayImportRows", "十进制: %1").arg(function.ordinal));
        } else if (function.nameFound) {
            // A cell, even for an empty name: a null text is no cell at all.
            const QString name = QString::fromUtf8(function.name);
            cells[0] = Cell(name.isNull() ? QStringLiteral("") : name);
            cells[1] = Cell(hexText(function.hint, 4));
        } else {
            cells[0] = Cell(QCoreApplication::translate("DelayImportRows", "(名称不在文件中)"));
        }
        if (function.iatOffset >= 0) {
            cells[2] = Cell(hexText(quint64(function.iatOffset), 8));
            cells[3] = Cell(hexText(function.iatValue, digits));
        }
        cells[4] =
            Cell(hexText(function.intValue, digits),
                 QCoreApplication::translate("DelayImportRows", "文件偏移: %1").arg(hexText(function.intOffset, 8)));
        int column = 5;
        if (bound) {
            if (function.hasBoundValue)
                cells[column] = Cell(hexText(function.boundValue, digits));
            ++column;
        }
        if (unload && function.hasUnloadValue)
            cells[column] = Cell(hexText(function.unloadValue, digits));
        table.rows.append(cells);
    }
    if (dll.functionsTruncated) {
        QVector<Cell> cells(columns);
        cells[0] = Cell(truncatedRowText());
        table.rows.append(cells);
    }
    return table;
}

CellTable delayImportFunctionTable(const PeImage& image, int dll)
{
    if (!image.fileBuffer() || dll < 0)
        return {};
    const DelayImportWalk walk = walkDelayImports(image);
    if (dll >= walk.descriptors.size())
        return {};
    return delayImportFunctionTable(image, walk.descriptors[dll]);
}
