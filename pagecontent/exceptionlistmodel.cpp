/*
 * Builds the exception table page and serves it as a list. exceptionPage walks the table, turns
 * the directory's fields into rows and collects notices as trailingRows. ExceptionList lays out
 * three column ranges: field rows first, then one row per function entry, then the notices.
 * Function rows are not stored; noteOf and detailsOf build their text on demand.
 * ExceptionListModel wraps the list and keeps one FieldRow for the function asked for last.
 */
#include "exceptionlistmodel.h"

#include "headerfields.h"
#include "peimage.h"
#include "truncatedrow.h"
#include "valuetext.h"
#include <QCoreApplication>

namespace {

QString unwindFlagsText(quint8 flags)
{
    // Zero reads "无". Known bits are named in a fixed order and leftover bits are appended in hex,
    // so 0x9 gives "EHANDLER|0x8".
    if (flags == 0)
        return QCoreApplication::translate("ExceptionListModel", "无");
    QStringList names;
    if (flags & UNW_FLAG_EHANDLER)
        names << QStringLiteral("EHANDLER");
    if (flags & UNW_FLAG_UHANDLER)
        names << QStringLiteral("UHANDLER");
    if (flags & UNW_FLAG_CHAININFO)
        names << QStringLiteral("CHAININFO");
    const quint8 unknown = flags & ~(UNW_FLAG_EHANDLER | UNW_FLAG_UHANDLER | UNW_FLAG_CHAININFO);
    if (unknown)
        names << QStringLiteral("0x%1").arg(unknown, 0, 16);
    return names.join(QLatin1Char('|'));
}

QString frameRegisterName(quint8 reg)
{
    static const char* const names[16] = {"RAX", "RCX", "RDX", "RBX", "RSP", "RBP", "RSI", "RDI",
                                          "R8",  "R9",  "R10", "R11", "R12", "R13", "R14", "R15"};
    // Masking with 0xF keeps any value inside the sixteen names.
    return QString::fromLatin1(names[reg & 0xF]);
}

// What the note leaves out of an x64 function's UNWIND_INFO.
QString x64Details(const ExceptionWalk::Entry& entry)
{
    // A set low bit marks the value as the RVA of a function entry whose unwind info is shared.
    // The RVA is shown with that bit cleared, so 0x3001 reads 3000.
    if (entry.unwindData & 1)
        return QCoreApplication::translate("ExceptionListModel", "展开信息与RVA %1处的函数项共用")
            .arg(entry.unwindData & ~1u, 0, 16);
    const ExceptionWalk::UnwindInfo& info = entry.unwind;
    if (!info.read)
        return QCoreApplication::translate("ExceptionListModel", "展开信息不在文件中");
    QString text =
        QCoreApplication::translate("ExceptionListModel", "展开信息偏移: %1  版本: %2  序言: %3字节  帧寄存器: %4")
            .arg(info.offset, 0, 16)
            .arg(info.version)
            .arg(info.sizeOfProlog)
            .arg(info.frameRegister == 0 ? QCoreApplication::translate("ExceptionListModel", "无")
                                         : QCoreApplication::translate("ExceptionListModel", "%1 (偏移 %2)")
                                               .arg(frameRegisterName(info.frameRegister))
                                               .arg(info.frameOffset * 16, 0, 16));
    // The trailer is shown only if it was read. With CHAININFO it is labelled as the chained
    // function; otherwise it is labelled as the handler.
    if (info.trailerRead) {
        if (info.flags & UNW_FLAG_CHAININFO)
            text += QCoreApplication::translate("ExceptionListModel", "  链接的函数: %1").arg(info.trailer, 0, 16);
        else
            text += QCoreApplication::translate("ExceptionListModel", "  异常处理程序: %1").arg(info.trailer, 0, 16);
    }
    return text;
}

} // namespace

ExceptionPage exceptionPage(const PeImage& image)
{
    ExceptionPage page;
    // The fields list is allocated on every path, so the list always has field rows to count.
    page.fields = new FieldRowList;
    page.walk = walkExceptions(image);
    if (!page.walk.present) {
        page.trailingRows << QCoreApplication::translate("ExceptionListModel", "无异常表");
        return page;
    }
    for (const HeaderField& field : exceptionDirectoryFields(image)) {
        FieldRow* row = makeFieldRow(image, field);
        // When the entry size is known, the Size note gains the entry count and any bytes over.
        // For example, 0x64 bytes of 12-byte entries leaves 100 % 12 = 4 bytes.
        if (field.id.endsWith(QLatin1String(".Size")) && page.walk.entrySize > 0) {
            row->note += QCoreApplication::translate("ExceptionListModel", "  %1项").arg(page.walk.declaredCount);
            if (const quint32 rest = page.walk.size % quint32(page.walk.entrySize))
                row->note += QCoreApplication::translate("ExceptionListModel", "  多余%1字节").arg(rest);
        }
        page.fields->append(row);
    }
    if (page.walk.format == ExceptionWalk::Format::NotDecoded) {
        page.trailingRows << QCoreApplication::translate("ExceptionListModel", "此机器类型的异常表格式未解析");
        // Entries are cleared so an undecoded format shows only the fields and this notice.
        page.walk.entries.clear();
        return page;
    }
    if (page.walk.directoryOffset < 0) {
        page.trailingRows << QCoreApplication::translate("ExceptionListModel", "异常表不在任何节中");
        return page;
    }
    if (const quint32 missing = page.walk.missingFromFile())
        page.trailingRows << QCoreApplication::translate("ExceptionListModel", "……(其余%1项不在文件中)").arg(missing);
    if (page.walk.truncated)
        page.trailingRows << truncatedRowText();
    return page;
}

ExceptionList::ExceptionList(const PeImage* image, const FieldRowList* fields, ExceptionWalk walk,
                             QStringList trailingRows)
    : TextList(image, {}, 3), fields(fields ? fields->size() : 0), fieldRows(fields), walk(std::move(walk)),
      trailingRows(std::move(trailingRows))
{
}

// Builds a fresh row covering the entry's entrySize bytes; functionRow keeps it in a unique_ptr.
FieldRow* ExceptionList::makeFunctionRow(int i) const
{
    const ExceptionWalk::Entry& entry = walk.entries[i];
    return makeRow(QCoreApplication::translate("ExceptionListModel", "函数 %1").arg(i),
                   fieldValueText(entry.beginAddress, 4), walk.entrySize,
                   source->bytesAt(entry.offset, quint64(walk.entrySize)), noteOf(entry));
}

bool ExceptionList::editable(int row, int column) const
{
    // Of a field its value; a function's row stands for its whole entry;
    // a notice is the page's.
    return row < fields && column == 1;
}

QString ExceptionList::text(int row, int column) const
{
    if (row < fields) {
        const FieldRow* field = fieldRows->at(row);
        switch (column) {
        case 0:
            return field->name;
        case 1:
            return field->valueText;
        default:
            return field->note;
        }
    }
    // Rows past the fields index the functions, and rows past those index trailingRows. value()
    // gives an empty string for an index out of range.
    const int function = row - fields;
    if (function >= walk.entries.size()) {
        const int notice = function - walk.entries.size();
        return column == 0 ? trailingRows.value(notice) : QString();
    }
    const ExceptionWalk::Entry& entry = walk.entries[function];
    switch (column) {
    case 0:
        return QCoreApplication::translate("ExceptionListModel", "函数 %1").arg(function);
    case 1:
        return fieldValueText(entry.beginAddress, 4);
    default:
        return noteOf(entry);
    }
}

CellTips ExceptionList::tips(int row, int column) const
{
    if (row < fields) {
        const FieldRow* field = fieldRows->at(row);
        switch (column) {
        case 0:
            // A field's name cell shows its note as the status tip; its value cell shows the
            // value's tooltip.
            return {field->note, QString()};
        case 1:
            return {QString(), field->valueToolTip};
        default:
            return {};
        }
    }
    const int function = row - fields;
    if (function >= walk.entries.size())
        return {};
    const ExceptionWalk::Entry& entry = walk.entries[function];
    // On a function row only column 0 gets the note as a status tip, while every column gets the
    // details tooltip.
    return {column == 0 ? noteOf(entry) : QString(), detailsOf(entry)};
}

ExceptionListModel::ExceptionListModel(const PeImage* image, const FieldRowList* fields, ExceptionWalk walk,
                                       QStringList trailingRows)
    : ListModel(std::unique_ptr<TextList>(new ExceptionList(image, fields, std::move(walk), std::move(trailingRows))))
{
}

FieldRow* ExceptionListModel::functionRow(int i) const
{
    // Returns null for an index out of range, or when the model is not live.
    if (i < 0 || i >= functionCount() || !isLive())
        return nullptr;
    // Only one row is cached. Asking for another index frees the earlier row, so a pointer
    // returned before is no longer valid.
    if (!shownRow || shownFunction != i) {
        shownRow.reset(functions().makeFunctionRow(i));
        shownFunction = i;
    }
    return shownRow.get();
}

QString ExceptionList::noteOf(const ExceptionWalk::Entry& entry) const
{
    // The section is found by converting the begin RVA to a file offset.
    const QString section = reader().sectionNameOfFoa(reader().rvaToFoa(entry.beginAddress));
    if (walk.format == ExceptionWalk::Format::X64) {
        const bool read = entry.unwind.read;
        // When the unwind info was not read, the code count and flags read "-".
        return QCoreApplication::translate("ExceptionListModel", "结束: %1  展开信息: %2  节: %3  展开码: %4  标志: %5")
            .arg(fieldValueText(entry.endAddress, 4), fieldValueText(entry.unwindData, 4), section,
                 read ? QString::number(entry.unwind.countOfCodes) : QStringLiteral("-"),
                 read ? unwindFlagsText(entry.unwind.flags) : QStringLiteral("-"));
    }
    // For packed ARM64 data the end is begin plus the function length; for example, begin 0x1000
    // with length 0x40 gives 0x1040.
    if (entry.arm64Packed())
        return QCoreApplication::translate("ExceptionListModel", "结束: %1  函数长度: %2  标志: %3  节: %4")
            .arg(fieldValueText(quint64(entry.beginAddress) + entry.arm64FunctionLength(), 4),
                 fieldValueText(entry.arm64FunctionLength(), 4), QString::number(entry.arm64Flag()), section);
    return QCoreApplication::translate("ExceptionListModel", "展开信息: %1  节: %2")
        .arg(fieldValueText(entry.unwindData, 4), section);
}
QString ExceptionList::detailsOf(const ExceptionWalk::Entry& entry) const
{
    if (walk.format == ExceptionWalk::Format::X64)
        return x64Details(entry);
    if (entry.arm64Packed())
        return QCoreApplication::translate("ExceptionListModel", "打包的展开数据: %1")
            .arg(entry.unwindData, 8, 16, QLatin1Char('0'));
    // This is the remaining case: ARM64 data that is not packed.
    return QCoreApplication::translate("ExceptionListModel", "展开数据在.xdata中");
}
