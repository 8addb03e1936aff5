#include "exceptionview.h"

#include "exceptionwalk.h"
#include "listreader.h"
#include "peimage.h"
#include "truncatedrow.h"

#include <QDebug>
#include <QHeaderView>
#include <QStandardItemModel>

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

ExceptionView::ExceptionView(QWidget* parent) : TreeView(parent)
{
}

FieldRowList* ExceptionView::buildRows()
{
    auto* list = new FieldRowList;
    fieldRowCount = 0;
    functionDetails.clear();
    trailingRows.clear();
    if (!image || !image->fileBuffer) {
        qDebug() << "未初始化";
        return list;
    }
    const ExceptionWalk walk = walkExceptions(*image);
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
    fieldRowCount = list->size();
    if (walk.format == ExceptionWalk::Format::NotDecoded) {
        trailingRows << QStringLiteral("此机器类型的异常表格式未解析");
        return list;
    }
    if (walk.directoryOffset < 0) {
        trailingRows << QStringLiteral("异常表不在任何节中");
        return list;
    }

    ListReader reader(*image);
    functionDetails.reserve(walk.entries.size());
    for (int i = 0; i < walk.entries.size(); ++i) {
        const ExceptionWalk::Entry& entry = walk.entries[i];
        const QString section = reader.sectionNameOfFoa(reader.rvaToFoa(entry.beginAddress));
        QString note;
        if (walk.format == ExceptionWalk::Format::X64) {
            const bool read = entry.unwind.read;
            note = QStringLiteral("结束: %1  展开信息: %2  节: %3  展开码: %4  标志: %5")
                       .arg(fieldValueText(entry.endAddress, 4), fieldValueText(entry.unwindData, 4), section,
                            read ? QString::number(entry.unwind.countOfCodes) : QStringLiteral("-"),
                            read ? unwindFlagsText(entry.unwind.flags) : QStringLiteral("-"));
            functionDetails << x64Details(entry);
        } else if (entry.arm64Packed()) {
            note =
                QStringLiteral("结束: %1  函数长度: %2  标志: %3  节: %4")
                    .arg(fieldValueText(quint64(entry.beginAddress) + entry.arm64FunctionLength(), 4),
                         fieldValueText(entry.arm64FunctionLength(), 4), QString::number(entry.arm64Flag()), section);
            functionDetails << QStringLiteral("打包的展开数据: %1").arg(entry.unwindData, 8, 16, QLatin1Char('0'));
        } else {
            note = QStringLiteral("展开信息: %1  节: %2").arg(fieldValueText(entry.unwindData, 4), section);
            functionDetails << QStringLiteral("展开数据在.xdata中");
        }
        list->append(createRow(QStringLiteral("函数 %1").arg(i), fieldValueText(entry.beginAddress, 4), walk.entrySize,
                               image->bytesAt(entry.offset, quint64(walk.entrySize)), note));
    }
    if (const quint32 missing = walk.missingFromFile())
        trailingRows << QStringLiteral("……(其余%1项不在文件中)").arg(missing);
    if (walk.truncated)
        trailingRows << truncatedRowText();
    return list;
}

QStandardItemModel* ExceptionView::buildModel(FieldRowList* rowList)
{
    QStandardItemModel* result = fieldModel(rowList);
    // A function's row stands for its whole entry: only the directory's
    // fields are edited here.
    for (int row = fieldRowCount; row < result->rowCount(); ++row) {
        QStandardItem* value = result->item(row, 1);
        value->setFlags(value->flags() & ~Qt::ItemIsEditable);
        const QString details = functionDetails.value(row - fieldRowCount);
        for (int column = 0; column < 3; ++column)
            result->item(row, column)->setToolTip(details);
    }
    for (const QString& text : trailingRows) {
        auto* item = new QStandardItem(text);
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        result->appendRow(item);
    }
    return result;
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
