#include "importview.h"

#include "headerfields.h"
#include "importwalk.h"
#include "listreader.h"
#include "peimage.h"
#include "truncatedrow.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QDebug>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QStandardItemModel>
#include <QTableView>

namespace {

// Lower-case hexadecimal; zero-filled to `digits` only under the full-bytes
// switch. The prefix and decimal switches do not apply to the thunk table.
QString hexText(quint64 value, int digits)
{
    return QStringLiteral("%1").arg(value, TreeView::showFullBytes ? digits : 0, 16, QLatin1Char('0'));
}

} // namespace

ImportView::ImportView(QWidget* parent) : TreeView(parent)
{
}

ImportView::~ImportView()
{
    delete thunkModel;
}

void ImportView::setCompanionView(QAbstractItemView* view)
{
    auto* table = qobject_cast<QTableView*>(view);
    thunkTable = table;
    if (!table)
        return;
    setUpCompanionTable(table);
    connect(table, SIGNAL(customContextMenuRequested(QPoint)), this, SLOT(slotShowRightBtnMenu(QPoint)),
            Qt::UniqueConnection);
}

void ImportView::clearData()
{
    watchCurrentBuffer();
    delete thunkModel;
    thunkModel = nullptr;
    thunkCount = 0;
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

void ImportView::afterRebuild()
{
    // An empty tree has no section 0, and QHeaderView does not check.
    if (header()->count() > 0)
        header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
}

FieldRowList* ImportView::buildRows()
{
    auto* list = new FieldRowList;
    if (!image) {
        qDebug() << "未初始化";
        return list;
    }
    if (!image->importDescriptors)
        return list;

    const ImportDescriptorWalk walk = walkImportDescriptors(*image, ImportRunEnd::AtNoNameOrOriginalFirstThunk);
    descriptorsTruncated = walk.truncated;
    ListReader reader(*image);
    for (int d = 0; d < walk.offsets.size(); ++d) {
        const auto* descriptor = image->at<IMAGE_IMPORT_DESCRIPTOR>(walk.offsets[d]);
        const QString dllName =
            QString::fromUtf8(reader.nameAt(reader.rvaToFoa(descriptor->Name), ListReader::kMaxModuleNameLength));
        for (const HeaderField& field : importDescriptorFields(*image, walk.offsets[d], d)) {
            const quint64 value = readFieldValue(*image, field);
            QString note = QCoreApplication::translate("HeaderFields", field.note);
            // The notes hold what the file says: the time and the DLL name.
            if (field.id.endsWith(QLatin1String(".TimeDateStamp")))
                note = note.arg(PeImage::formatTimeStamp(descriptor->TimeDateStamp));
            else if (field.id.endsWith(QLatin1String(".Name")))
                note = dllName;
            list->append(createRow(QString::fromUtf8(field.name), fieldValueText(value, field.size), field.size,
                                   image->bytesAt(field.offset, quint64(field.size)), note));
        }
    }
    return list;
}

QStandardItemModel* ImportView::buildModel(FieldRowList* rowList)
{
    auto* result = new QStandardItemModel;
    if (!rowList || rowList->size() < rowsPerDescriptor)
        return result;
    const int count = rowList->size() / rowsPerDescriptor;
    for (int d = 0; d < count; ++d) {
        QList<QStandardItem*> title;
        title << new QStandardItem(rowList->at(d * rowsPerDescriptor + 3)->note) << new QStandardItem
              << new QStandardItem;
        for (QStandardItem* item : title)
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        result->appendRow(title);
        for (int j = 0; j < rowsPerDescriptor; ++j) {
            const FieldRow* row = rowList->at(d * rowsPerDescriptor + j);
            auto* name = new QStandardItem(QStringLiteral("%1    ").arg(row->name));
            name->setData(row->note, Qt::StatusTipRole);
            auto* value = new QStandardItem(row->valueText);
            value->setData(row->note, Qt::StatusTipRole);
            auto* note = new QStandardItem(row->note);
            note->setFlags(note->flags() & ~Qt::ItemIsEditable);
            title.first()->appendRow({name, value, note});
        }
    }
    if (descriptorsTruncated) {
        auto* last = new QStandardItem(truncatedRowText());
        last->setFlags(last->flags() & ~Qt::ItemIsEditable);
        result->appendRow(last);
    }
    return result;
}

void ImportView::connectContextMenu()
{
    if (receivers(SIGNAL(customContextMenuRequested(QPoint))) > 0) {
        qDebug() << "已经有菜单链接";
        return;
    }
    connect(this, SIGNAL(customContextMenuRequested(QPoint)), this, SLOT(onShowMenu(QPoint)));
}

int ImportView::descriptorCount() const
{
    return rows ? rows->size() / rowsPerDescriptor : 0;
}

FieldRow* ImportView::rowAt(const QModelIndex& index) const
{
    const QModelIndex parent = index.parent();
    if (!rows || !parent.isValid() || parent.row() >= descriptorCount() || index.row() >= rowsPerDescriptor)
        return nullptr;
    return rows->at(parent.row() * rowsPerDescriptor + index.row());
}

void ImportView::showLabel(QModelIndex index)
{
    qDebug() << "import showlabel";
    if (!index.isValid())
        return;
    if (index.parent().isValid()) {
        FieldRow* row = rowAt(index);
        if (!row)
            return;
        if (!rowsAreLive()) {
            reportStale();
            return;
        }
        setStatus(QStringLiteral("%1字节   偏移: %2   %3行")
                      .arg(row->size)
                      .arg(qMax<qint64>(image->offsetOf(row->data), 0), 0, 16)
                      .arg(index.row()));
        return;
    }
    // The last row of a cut list stands for no descriptor.
    if (index.row() >= descriptorCount())
        return;
    if (!rowsAreLive()) {
        reportStale();
        return;
    }
    showThunks(index.row());
    setStatus(
        QStringLiteral("[导入表]数目:%1  [Thunks]数目:%2").arg(descriptorCount()).arg(thunkModel ? thunkCount : 0));
}

void ImportView::showThunks(int descriptorIndex)
{
    if (!thunkTable || !rows || descriptorIndex < 0 || descriptorIndex >= descriptorCount())
        return;
    if (!rowsAreLive()) {
        reportStale();
        return;
    }
    delete thunkModel;
    thunkModel = nullptr;
    // The descriptor as the file holds it now: an edit of either field since
    // the rebuild moves the table to where the file points.
    const FieldRow* originalFirstThunkRow = rows->at(descriptorIndex * rowsPerDescriptor);
    const FieldRow* firstThunkRow = rows->at(descriptorIndex * rowsPerDescriptor + 4);
    const auto originalFirstThunk = quint32(readField(originalFirstThunkRow->data, originalFirstThunkRow->size));
    const auto firstThunk = quint32(readField(firstThunkRow->data, firstThunkRow->size));
    thunkModel = buildThunkModel(originalFirstThunk, firstThunk);
    shownDescriptor = descriptorIndex;
    thunkTable->setModel(thunkModel);

    QHeaderView* columns = thunkTable->horizontalHeader();
    columns->setSectionResizeMode(3, QHeaderView::Fixed);
    columns->resizeSection(3, 70);
    columns->setSectionResizeMode(4, QHeaderView::Fixed);
    columns->resizeSection(4, 70);
    columns->setSectionResizeMode(5, QHeaderView::Fixed);
    columns->resizeSection(5, 300);
}

QStandardItemModel* ImportView::buildThunkModel(quint32 originalFirstThunk, quint32 firstThunk)
{
    auto* result = new QStandardItemModel;
    const QStringList labels = {QStringLiteral("Thunk RVA"),   QStringLiteral("FirstThunk RVA"),
                                QStringLiteral("Thunk Value"), QStringLiteral("Hint"),
                                QStringLiteral("Origianl"),    QStringLiteral("API Name")};
    setHeaderLabels(result, labels);

    const ThunkWalk walk = walkThunks(*image, originalFirstThunk);
    const quint64 entrySize = quint64(walk.entrySize);
    const quint64 firstThunkOffset = image->rvaToFoa(firstThunk);
    thunkCount = walk.entries.size();
    // Sized once: a model grown a row at a time announces every row.
    result->setRowCount(walk.entries.size() + (walk.truncated ? 1 : 0));
    ListReader reader(*image);
    for (int k = 0; k < walk.entries.size(); ++k) {
        const quint64 entry = walk.entries[k];
        auto* iatRva = new QStandardItem(hexText(firstThunk + k * entrySize, 8));
        iatRva->setData(QStringLiteral("文件偏移: %1").arg(hexText(firstThunkOffset + k * entrySize, 8)),
                        Qt::StatusTipRole);
        result->setItem(k, 0, new QStandardItem(hexText(originalFirstThunk + k * entrySize, 8)));
        result->setItem(k, 1, iatRva);
        result->setItem(k, 2, new QStandardItem(hexText(entry, 2 * walk.entrySize)));
        if (thunkIsOrdinal(entry, walk.entrySize)) {
            const quint16 ordinal = thunkOrdinal(entry);
            auto* item = new QStandardItem(hexText(ordinal, 4));
            item->setData(QStringLiteral("十进制: %1").arg(ordinal), Qt::StatusTipRole);
            result->setItem(k, 4, item);
            continue;
        }
        const ImportByName byName = importByName(*image, reader, entry);
        if (!byName.found)
            continue;
        result->setItem(k, 3, new QStandardItem(QStringLiteral("%1  ").arg(hexText(byName.hint, 4))));
        result->setItem(k, 5, new QStandardItem(QStringLiteral("%1  ").arg(QString::fromUtf8(byName.name))));
    }
    if (walk.truncated)
        result->setItem(walk.entries.size(), 0, new QStandardItem(truncatedRowText()));
    return result;
}

void ImportView::ChangeData(QModelIndex topLeft, QModelIndex bottomRight, QVector<int> roles)
{
    Q_UNUSED(bottomRight);
    Q_UNUSED(roles);
    qDebug() << "dataChange import";
    if (topLeft.column() != 1)
        return;
    FieldRow* row = rowAt(topLeft);
    if (!row)
        return;
    if (!rowsAreLive()) {
        reportStale();
        return;
    }
    writeEditedValue(topLeft, row);
}

void ImportView::onShowMenu(QPoint pos)
{
    QMenu menu;
    if (indexAt(pos).isValid()) {
        QAction* copy = menu.addAction(QStringLiteral("复制"));
        connect(copy, SIGNAL(triggered()), this, SLOT(slotCopy()));
        menu.addSeparator();
        QAction* addImport = menu.addAction(QStringLiteral("新增导入表"));
        connect(addImport, SIGNAL(triggered()), this, SLOT(slotAddImport()));
    }
    menu.exec(QCursor::pos());
}

void ImportView::slotCopyTabview()
{
    if (!thunkModel || !thunkTable)
        return;
    const QModelIndex index = thunkTable->currentIndex();
    if (!index.isValid())
        return;
    clipboard->setText(index.data(Qt::DisplayRole).toString(), QClipboard::Clipboard);
}

void ImportView::slotAddImport()
{
    // The entry is chosen on descriptors the page shows; once an edit has
    // replaced them, the user refreshes before adding to them.
    if (!rowsAreLive()) {
        reportStale();
        return;
    }
    emit addImportRequested();
}

void ImportView::slotShowRightBtnMenu(QPoint pos)
{
    QMenu menu;
    if (thunkTable && thunkTable->indexAt(pos).isValid()) {
        QAction* copy = menu.addAction(QStringLiteral("复制"));
        connect(copy, SIGNAL(triggered()), this, SLOT(slotCopyTabview()));
    }
    menu.exec(QCursor::pos());
}
