#include "delayimportview.h"

#include "headerfields.h"
#include "peimage.h"
#include "truncatedrow.h"

#include <QClipboard>
#include <QCursor>
#include <QDebug>
#include <QHeaderView>
#include <QMenu>
#include <QStandardItemModel>
#include <QTableView>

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
        parts << QStringLiteral("DLL名称不在文件中");
    if (dll.nameTableOutside) {
        parts << QStringLiteral("名称表不在文件中");
    } else {
        parts << (dll.functionsTruncated ? QStringLiteral("共%1个函数(已截断)") : QStringLiteral("共%1个函数"))
                     .arg(dll.functions.size());
        if (dll.nameTableCut)
            parts << QStringLiteral("名称表超出文件末尾");
        if (dll.addressTableOutside && !dll.functions.isEmpty())
            parts << QStringLiteral("IAT不在文件中");
    }
    if (!dll.usesRvas)
        parts << QStringLiteral("旧格式(VA)");
    return parts.join(QStringLiteral("；"));
}

} // namespace

DelayImportView::DelayImportView(QWidget* parent) : TreeView(parent)
{
}

DelayImportView::~DelayImportView()
{
    delete functionModel;
}

void DelayImportView::setCompanionView(QAbstractItemView* view)
{
    auto* table = qobject_cast<QTableView*>(view);
    functionTable = table;
    if (!table)
        return;
    setUpCompanionTable(table);
    connect(table, SIGNAL(customContextMenuRequested(QPoint)), this, SLOT(slotShowFunctionMenu(QPoint)),
            Qt::UniqueConnection);
}

void DelayImportView::clearData()
{
    TreeView::clearData();
    deleteModel(functionTable, functionModel);
    functionModel = nullptr;
    shownDescriptor = -1;
    walk = DelayImportWalk();
    firstFieldRow.clear();
    fieldCount.clear();
}

void DelayImportView::afterRebuild()
{
    // An empty tree has no section 0, and QHeaderView does not check.
    if (header()->count() > 0)
        header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
}

FieldRowList* DelayImportView::buildRows()
{
    auto* list = new FieldRowList;
    if (!image || !image->fileBuffer) {
        qDebug() << "未初始化";
        return list;
    }
    walk = walkDelayImports(*image);
    for (int d = 0; d < walk.descriptors.size(); ++d) {
        firstFieldRow << list->size();
        const QVector<HeaderField> fields = delayImportDescriptorFields(*image, walk.descriptors[d].offset, d);
        fieldCount << fields.size();
        for (const HeaderField& field : fields) {
            FieldRow* row = createFieldRow(*image, field);
            if (field.id.endsWith(QLatin1String(".TimeDateStamp")))
                row->note = row->note.arg(PeImage::formatTimeStamp(quint32(readFieldValue(*image, field))));
            list->append(row);
        }
    }
    return list;
}

QStandardItemModel* DelayImportView::buildModel(FieldRowList* rowList)
{
    auto* result = new QStandardItemModel;
    result->setColumnCount(3);
    for (int d = 0; d < walk.descriptors.size() && rowList; ++d) {
        const DelayImportDescriptor& dll = walk.descriptors[d];
        const QString name = dll.nameFound ? QString::fromUtf8(dll.dllName) : QStringLiteral("DelayImport[%1]").arg(d);
        const QList<QStandardItem*> title{readOnlyItem(name), readOnlyItem(QString()), readOnlyItem(dllNote(dll))};
        result->appendRow(title);
        for (int j = 0; j < fieldCount[d]; ++j) {
            title.first()->appendRow(fieldCells(*rowList->at(firstFieldRow[d] + j), true));
        }
    }
    if (walk.cut)
        result->appendRow(readOnlyItem(QStringLiteral("延迟导入表超出文件末尾")));
    if (walk.truncated)
        result->appendRow(readOnlyItem(truncatedRowText()));
    if (image && image->fileBuffer) {
        if (!walk.present)
            result->appendRow(readOnlyItem(QStringLiteral("无延迟导入表")));
        else if (walk.firstOffset < 0)
            result->appendRow(readOnlyItem(QStringLiteral("延迟导入表不在任何节中")));
        else if (walk.descriptors.isEmpty() && !walk.cut)
            result->appendRow(readOnlyItem(QStringLiteral("延迟导入表为空")));
    }
    return result;
}

FieldRow* DelayImportView::rowAt(const QModelIndex& index) const
{
    const QModelIndex parent = index.parent();
    if (!rows || !parent.isValid() || parent.parent().isValid())
        return nullptr;
    const int d = parent.row();
    if (d >= firstFieldRow.size() || index.row() >= fieldCount[d])
        return nullptr;
    return rows->at(firstFieldRow[d] + index.row());
}

void DelayImportView::showLabel(QModelIndex index)
{
    if (!index.isValid())
        return;
    if (index.parent().isValid()) {
        TreeView::showLabel(index);
        return;
    }
    // The rows after the DLLs stand for none.
    if (index.row() >= walk.descriptors.size())
        return;
    if (!rowsAreLive()) {
        reportStale();
        return;
    }
    showFunctions(index.row());
    setStatus(QStringLiteral("[延迟导入表]数目:%1  [函数]数目:%2")
                  .arg(walk.descriptors.size())
                  .arg(walk.descriptors[index.row()].functions.size()));
}

void DelayImportView::showFunctions(int descriptorIndex)
{
    if (!functionTable || descriptorIndex < 0 || descriptorIndex >= walk.descriptors.size())
        return;
    if (!rowsAreLive()) {
        reportStale();
        return;
    }
    QStandardItemModel* previous = functionModel;
    functionModel = buildFunctionModel(walk.descriptors[descriptorIndex]);
    shownDescriptor = descriptorIndex;
    functionTable->setModel(functionModel);
    delete previous;
}

QStandardItemModel* DelayImportView::buildFunctionModel(const DelayImportDescriptor& dll)
{
    auto* result = new QStandardItemModel;
    // The two optional tables get a column when the descriptor names them.
    const bool bound = dll.hasBoundTable;
    const bool unload = dll.hasUnloadTable;
    QStringList labels = {QStringLiteral("函数名"), QStringLiteral("提示"), QStringLiteral("IAT偏移"),
                          QStringLiteral("IAT值"), QStringLiteral("INT值")};
    if (bound)
        labels << QStringLiteral("绑定IAT值");
    if (unload)
        labels << QStringLiteral("卸载IAT值");
    setHeaderLabels(result, labels);

    const int digits = image->is32Bit ? 8 : 16;
    const int count = dll.functions.size();
    // Sized once: a model grown a row at a time announces every row.
    result->setRowCount(count + (dll.functionsTruncated ? 1 : 0));
    for (int k = 0; k < count; ++k) {
        const DelayImportFunction& function = dll.functions[k];
        QStandardItem* name = nullptr;
        if (function.byOrdinal) {
            name = new QStandardItem(QStringLiteral("序号: %1").arg(hexText(function.ordinal, 4)));
            name->setData(QStringLiteral("十进制: %1").arg(function.ordinal), Qt::StatusTipRole);
        } else if (function.nameFound) {
            name = new QStandardItem(QString::fromUtf8(function.name));
            result->setItem(k, 1, new QStandardItem(hexText(function.hint, 4)));
        } else {
            name = new QStandardItem(QStringLiteral("(名称不在文件中)"));
        }
        result->setItem(k, 0, name);
        if (function.iatOffset >= 0) {
            result->setItem(k, 2, new QStandardItem(hexText(quint64(function.iatOffset), 8)));
            result->setItem(k, 3, new QStandardItem(hexText(function.iatValue, digits)));
        }
        auto* entry = new QStandardItem(hexText(function.intValue, digits));
        entry->setData(QStringLiteral("文件偏移: %1").arg(hexText(function.intOffset, 8)), Qt::StatusTipRole);
        result->setItem(k, 4, entry);
        int column = 5;
        if (bound) {
            if (function.hasBoundValue)
                result->setItem(k, column, new QStandardItem(hexText(function.boundValue, digits)));
            ++column;
        }
        if (unload && function.hasUnloadValue)
            result->setItem(k, column, new QStandardItem(hexText(function.unloadValue, digits)));
    }
    if (dll.functionsTruncated)
        result->setItem(count, 0, new QStandardItem(truncatedRowText()));
    return result;
}

void DelayImportView::slotCopyFunction()
{
    if (!functionModel || !functionTable)
        return;
    const QModelIndex index = functionTable->currentIndex();
    if (!index.isValid())
        return;
    clipboard->setText(index.data(Qt::DisplayRole).toString(), QClipboard::Clipboard);
}

void DelayImportView::slotShowFunctionMenu(QPoint pos)
{
    QMenu menu;
    if (functionTable && functionTable->indexAt(pos).isValid()) {
        QAction* copy = menu.addAction(QStringLiteral("复制"));
        connect(copy, SIGNAL(triggered()), this, SLOT(slotCopyFunction()));
    }
    menu.exec(QCursor::pos());
}
