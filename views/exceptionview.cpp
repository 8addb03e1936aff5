#include "exceptionview.h"

#include "cellmodel.h"
#include "exceptionwalk.h"
#include "listreader.h"
#include "peimage.h"
#include "truncatedrow.h"

#include <QDebug>
#include <QHeaderView>
#include <QStandardItemModel>

#include <memory>

namespace {

QString unwindFlagsText(quint8 flags)
{
    if (flags == 0)
        return QStringLiteral("无");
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
    return QString::fromLatin1(names[reg & 0xF]);
}

// What the note leaves out of an x64 function's UNWIND_INFO.
QString x64Details(const ExceptionWalk::Entry& entry)
{
    if (entry.unwindData & 1)
        return QStringLiteral("展开信息与RVA %1处的函数项共用").arg(entry.unwindData & ~1u, 0, 16);
    const ExceptionWalk::UnwindInfo& info = entry.unwind;
    if (!info.read)
        return QStringLiteral("展开信息不在文件中");
    QString text = QStringLiteral("展开信息偏移: %1  版本: %2  序言: %3字节  帧寄存器: %4")
                       .arg(info.offset, 0, 16)
                       .arg(info.version)
                       .arg(info.sizeOfProlog)
                       .arg(info.frameRegister == 0 ? QStringLiteral("无")
                                                    : QStringLiteral("%1 (偏移 %2)")
                                                          .arg(frameRegisterName(info.frameRegister))
                                                          .arg(info.frameOffset * 16, 0, 16));
    if (info.trailerRead) {
        if (info.flags & UNW_FLAG_CHAININFO)
            text += QStringLiteral("  链接的函数: %1").arg(info.trailer, 0, 16);
        else
            text += QStringLiteral("  异常处理程序: %1").arg(info.trailer, 0, 16);
    }
    return text;
}

} // namespace

// The directory's field rows, then one row per function written when it is
// shown, then the closing notices.
class ExceptionListModel : public CellModel {
public:
    ExceptionListModel(const PeImage* image, const FieldRowList* fields, ExceptionWalk walk, QStringList trailingRows)
        : CellModel(image, {}), fields(fields ? fields->size() : 0), fieldRows(fields), walk(std::move(walk)),
          trailingRows(std::move(trailingRows))
    {
    }

    int functionCount() const { return walk.entries.size(); }
    int firstFunctionRow() const { return fields; }

    // The row a press or an edit of function `i` reaches, as a field row.
    FieldRow* functionRow(int i) const
    {
        if (i < 0 || i >= walk.entries.size() || !isLive())
            return nullptr;
        if (!shownRow || shownFunction != i) {
            const ExceptionWalk::Entry& entry = walk.entries[i];
            shownRow.reset(makeRow(QStringLiteral("函数 %1").arg(i),
                                               fieldValueText(entry.beginAddress, 4), walk.entrySize,
                                               image->bytesAt(entry.offset, quint64(walk.entrySize)), noteOf(entry)));
            shownFunction = i;
        }
        return shownRow.get();
    }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override
    {
        if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= 3)
            return {};
        return createIndex(row, column);
    }
    QModelIndex parent(const QModelIndex& child) const override
    {
        Q_UNUSED(child);
        return {};
    }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : fields + walk.entries.size() + trailingRows.size();
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 3; }
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override
    {
        return !parent.isValid() && rowCount() > 0;
    }

protected:
    bool editable(const QModelIndex& index) const override
    {
        // Of a field its value; a function's row stands for its whole entry;
        // a notice is the page's, though the cells beside it are left as an
        // item model leaves empty cells.
        const int row = index.row();
        if (row < fields)
            return index.column() == 1;
        if (row < fields + walk.entries.size())
            return false;
        return index.column() != 0;
    }

    Cell cell(const QModelIndex& index) const override
    {
        const int row = index.row();
        if (row < fields) {
            const FieldRow* field = fieldRows->at(row);
            switch (index.column()) {
            case 0:
                return {field->name, field->note};
            case 1:
                return {field->valueText, QString(), field->valueToolTip};
            default:
                return {field->note};
            }
        }
        const int function = row - fields;
        if (function >= walk.entries.size()) {
            const int notice = function - walk.entries.size();
            return index.column() == 0 ? Cell(trailingRows.value(notice)) : Cell();
        }
        const ExceptionWalk::Entry& entry = walk.entries[function];
        const QString details = detailsOf(entry);
        switch (index.column()) {
        case 0:
            return {QStringLiteral("函数 %1").arg(function), noteOf(entry), details};
        case 1:
            return {fieldValueText(entry.beginAddress, 4), QString(), details};
        default:
            return {noteOf(entry), QString(), details};
        }
    }

private:
    QString noteOf(const ExceptionWalk::Entry& entry) const
    {
        const QString section = reader().sectionNameOfFoa(reader().rvaToFoa(entry.beginAddress));
        if (walk.format == ExceptionWalk::Format::X64) {
            const bool read = entry.unwind.read;
            return QStringLiteral("结束: %1  展开信息: %2  节: %3  展开码: %4  标志: %5")
                .arg(fieldValueText(entry.endAddress, 4), fieldValueText(entry.unwindData, 4),
                     section, read ? QString::number(entry.unwind.countOfCodes) : QStringLiteral("-"),
                     read ? unwindFlagsText(entry.unwind.flags) : QStringLiteral("-"));
        }
        if (entry.arm64Packed())
            return QStringLiteral("结束: %1  函数长度: %2  标志: %3  节: %4")
                .arg(fieldValueText(quint64(entry.beginAddress) + entry.arm64FunctionLength(), 4),
                     fieldValueText(entry.arm64FunctionLength(), 4), QString::number(entry.arm64Flag()),
                     section);
        return QStringLiteral("展开信息: %1  节: %2").arg(fieldValueText(entry.unwindData, 4), section);
    }

    QString detailsOf(const ExceptionWalk::Entry& entry) const
    {
        if (walk.format == ExceptionWalk::Format::X64)
            return x64Details(entry);
        if (entry.arm64Packed())
            return QStringLiteral("打包的展开数据: %1").arg(entry.unwindData, 8, 16, QLatin1Char('0'));
        return QStringLiteral("展开数据在.xdata中");
    }

    const int fields;
    const FieldRowList* fieldRows; // the view's, rebuilt with the model
    const ExceptionWalk walk;
    const QStringList trailingRows;
    mutable std::unique_ptr<FieldRow> shownRow;
    mutable int shownFunction = -1;
};

ExceptionView::ExceptionView(QWidget* parent) : TreeView(parent)
{
}

FieldRowList* ExceptionView::buildRows()
{
    auto* list = new FieldRowList;
    walk = ExceptionWalk();
    trailingRows.clear();
    if (!image || !image->fileBuffer) {
        qDebug() << "未初始化";
        return list;
    }
    walk = walkExceptions(*image);
    if (!walk.present) {
        trailingRows << QStringLiteral("无异常表");
        return list;
    }
    for (const HeaderField& field : exceptionDirectoryFields(*image)) {
        FieldRow* row = createFieldRow(*image, field);
        if (field.id.endsWith(QLatin1String(".Size")) && walk.entrySize > 0) {
            row->note += QStringLiteral("  %1项").arg(walk.declaredCount);
            if (const quint32 rest = walk.size % quint32(walk.entrySize))
                row->note += QStringLiteral("  多余%1字节").arg(rest);
        }
        list->append(row);
    }
    if (walk.format == ExceptionWalk::Format::NotDecoded) {
        trailingRows << QStringLiteral("此机器类型的异常表格式未解析");
        walk.entries.clear();
        return list;
    }
    if (walk.directoryOffset < 0) {
        trailingRows << QStringLiteral("异常表不在任何节中");
        return list;
    }

    if (const quint32 missing = walk.missingFromFile())
        trailingRows << QStringLiteral("……(其余%1项不在文件中)").arg(missing);
    if (walk.truncated)
        trailingRows << truncatedRowText();
    return list;
}

QAbstractItemModel* ExceptionView::buildModel(FieldRowList* rowList)
{
    if (!image)
        return fieldModel(rowList);
    ExceptionWalk shown = std::move(walk);
    walk = ExceptionWalk();
    functions = new ExceptionListModel(image, rowList, std::move(shown), trailingRows);
    return functions;
}

void ExceptionView::clearData()
{
    TreeView::clearData();
    functions = nullptr;
}

FieldRow* ExceptionView::rowAt(const QModelIndex& index) const
{
    if (!functions || !index.isValid() || index.parent().isValid() || index.row() < functions->firstFunctionRow())
        return TreeView::rowAt(index);
    return functions->functionRow(index.row() - functions->firstFunctionRow());
}

void ExceptionView::afterRebuild()
{
    // A function's note is the widest text: the name and value columns keep
    // room for "函数 262143" and an 8-byte value with its prefix, and leave
    // the note the rest. An empty tree has no sections, and QHeaderView does
    // not check.
    if (header()->count() < 3)
        return;
    header()->setSectionResizeMode(0, QHeaderView::Interactive);
    header()->setSectionResizeMode(1, QHeaderView::Interactive);
    header()->setSectionResizeMode(2, QHeaderView::Stretch);
    header()->resizeSection(0, 170);
    header()->resizeSection(1, 170);
}
