#include "iatview.h"

#include "importwalk.h"
#include "listreader.h"
#include "peimage.h"
#include "truncatedrow.h"

#include <QClipboard>
#include <QCursor>
#include <QDebug>
#include <QHeaderView>
#include <QMenu>
#include <QStandardItemModel>
#include <QTableView>

#include <cstddef>

IATView::IATView(QWidget* parent) : TreeView(parent)
{
}

IATView::~IATView()
{
    delete iatModel;
}

void IATView::setCompanionView(QAbstractItemView* view)
{
    auto* table = qobject_cast<QTableView*>(view);
    iatTable = table;
    if (!table)
        return;
    setUpCompanionTable(table);
    connect(table, SIGNAL(customContextMenuRequested(QPoint)), this, SLOT(slotMenuBtn(QPoint)), Qt::UniqueConnection);
}

void IATView::clearData()
{
    watchCurrentBuffer();
    delete iatModel;
    iatModel = nullptr;
    entryCount = 0;
    shownDescriptor = -1;
    if (rows) {
        qDeleteAll(*rows);
        delete rows;
        rows = nullptr;
    }
    delete model;
    model = nullptr;
    descriptorsTruncated = false;
}

FieldRowList* IATView::buildRows()
{
    auto* list = new FieldRowList;
    if (!image) {
        qDebug() << "未初始化";
        return list;
    }
    if (!image->importDescriptors)
        return list;

    // The same run of descriptors as the import page, so both list the same DLLs.
    const ImportDescriptorWalk walk = walkImportDescriptors(*image, ImportRunEnd::AtNoNameOrOriginalFirstThunk);
    descriptorsTruncated = walk.truncated;
    ListReader reader(*image);
    for (const quint32 offset : walk.offsets) {
        const auto* descriptor = image->at<IMAGE_IMPORT_DESCRIPTOR>(offset);
        const auto* base = reinterpret_cast<const quint8*>(descriptor);
        const quint32 firstThunk = descriptor->FirstThunk;
        const QByteArray dllName = reader.nameAt(reader.rvaToFoa(descriptor->Name), ListReader::kMaxModuleNameLength);
        list->append(createRow(QStringLiteral("Name"), fieldValueText(descriptor->Name, 4), 4,
                               base + offsetof(IMAGE_IMPORT_DESCRIPTOR, Name), QString::fromUtf8(dllName)));
        list->append(createRow(QStringLiteral("FirstThunk"), fieldValueText(firstThunk, 4), 4,
                               base + offsetof(IMAGE_IMPORT_DESCRIPTOR, FirstThunk),
                               QStringLiteral("RVA 加载后指向IAT表")));
    }
    return list;
}

QStandardItemModel* IATView::buildModel(FieldRowList* rowList)
{
    auto* result = new QStandardItemModel;
    if (!rowList)
        return result;
    const int count = rowList->size() / rowsPerDescriptor;
    for (int d = 0; d < count; ++d) {
        result->setItem(d, 0, new QStandardItem(rowList->at(d * rowsPerDescriptor)->note));
        result->setItem(d, 1, new QStandardItem(rowList->at(d * rowsPerDescriptor + 1)->valueText));
    }
    if (descriptorsTruncated)
        result->setItem(count, 0, new QStandardItem(truncatedRowText()));
    return result;
}

int IATView::descriptorCount() const
{
    return rows ? rows->size() / rowsPerDescriptor : 0;
}

void IATView::showLabel(QModelIndex index)
{
    const int row = index.row();
    if (row < 0 || row >= descriptorCount() || !iatTable)
        return;
    if (!rowsAreLive()) {
        reportStale();
        return;
    }
    showEntries(row);
    setStatus(QStringLiteral("[DLL]数目: %1  [IAT表]数目: %2").arg(descriptorCount()).arg(entryCount));
}

void IATView::refillCompanion(int row)
{
    if (iatTable && row >= 0 && row < descriptorCount())
        showEntries(row);
}

void IATView::showEntries(int row)
{
    delete iatModel;
    // FirstThunk as the file holds it now, edited or not since the rebuild.
    const FieldRow* firstThunk = rows->at(row * rowsPerDescriptor + 1);
    iatModel = buildIatModel(quint32(readField(firstThunk->data, firstThunk->size)));
    shownDescriptor = row;
    iatTable->setModel(iatModel);
}

QStandardItemModel* IATView::buildIatModel(quint32 firstThunk)
{
    auto* result = new QStandardItemModel;
    const QStringList labels = {QStringLiteral("FirstThunk RVA"), QStringLiteral("FirstThunk FOA"),
                                QStringLiteral("加载前FirstThunk Value"), QStringLiteral("加载后FirstThunk Value")};
    setHeaderLabels(result, labels);

    const ThunkWalk walk = walkThunks(*image, firstThunk);
    const quint64 entrySize = quint64(walk.entrySize);
    // Sized once: a model grown a row at a time announces every row.
    result->setRowCount(walk.entries.size() + (walk.truncated ? 1 : 0));
    for (int k = 0; k < walk.entries.size(); ++k) {
        result->setItem(k, 0, new QStandardItem(QString::number(firstThunk + k * entrySize, 16)));
        result->setItem(k, 1, new QStandardItem(QString::number(walk.tableOffset + k * entrySize, 16)));
        result->setItem(k, 2, new QStandardItem(QString::number(walk.entries[k], 16)));
    }
    if (walk.truncated)
        result->setItem(walk.entries.size(), 0, new QStandardItem(truncatedRowText()));
    entryCount = walk.entries.size();
    return result;
}

void IATView::slotCopyTab(bool checked)
{
    Q_UNUSED(checked);
    if (!iatModel || !iatTable)
        return;
    const QModelIndex index = iatTable->currentIndex();
    if (!index.isValid())
        return;
    clipboard->setText(index.data(Qt::DisplayRole).toString(), QClipboard::Clipboard);
}

void IATView::slotMenuBtn(QPoint pos)
{
    QMenu menu;
    if (iatTable && iatTable->indexAt(pos).isValid()) {
        QAction* copy = menu.addAction(QStringLiteral("复制"));
        connect(copy, SIGNAL(triggered(bool)), this, SLOT(slotCopyTab(bool)));
    }
    menu.exec(QCursor::pos());
}
