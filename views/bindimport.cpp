#include "bindimport.h"

#include "boundimportwalk.h"
#include "listreader.h"
#include "peimage.h"
#include "truncatedrow.h"

#include <QDebug>
#include <QStandardItemModel>

#include <cstddef>

namespace {

// This page follows the full-bytes and decimal switches but never shows the
// prefix.
QString valueText(quint64 value, int size)
{
    return QStringLiteral("%1").arg(value, TreeView::showFullBytes ? 2 * size : 0, TreeView::showDecimal ? 10 : 16,
                                    QLatin1Char('0'));
}

} // namespace

BindImport::BindImport(QWidget* parent) : TreeView(parent)
{
}

void BindImport::rebuild()
{
    clearData();
    rows = buildRows();
    model = buildModel(rows);
    setModel(model);
    connectContextMenu();
}

FieldRowList* BindImport::buildRows()
{
    auto* list = new FieldRowList;
    descriptorsTruncated = false;
    if (!image) {
        qDebug() << "未初始化";
        return list;
    }
    if (!image->boundImport)
        return list;

    const quint64 directoryOffset = quint64(image->offsetOf(image->boundImport));
    const BoundImportWalk walk = walkBoundImports(*image);
    descriptorsTruncated = walk.truncated;
    ListReader reader(*image);
    for (const quint32 offset : walk.offsets) {
        auto* descriptor = image->at<IMAGE_BOUND_IMPORT_DESCRIPTOR>(offset);
        auto* base = reinterpret_cast<quint8*>(descriptor);
        const quint32 timeStamp = descriptor->TimeDateStamp;
        const quint16 nameOffset = descriptor->OffsetModuleName;
        const quint16 forwarders = descriptor->NumberOfModuleForwarderRefs;
        list->append(createRow(QStringLiteral("TimeDateStamp"), valueText(timeStamp, 4), 4,
                               base + offsetof(IMAGE_BOUND_IMPORT_DESCRIPTOR, TimeDateStamp),
                               QStringLiteral("时间戳: (%1)").arg(PeImage::formatTimeStamp(timeStamp))));
        const QByteArray moduleName = reader.nameAt(directoryOffset + nameOffset, ListReader::kMaxModuleNameLength);
        list->append(createRow(QStringLiteral("OffsetModuleName"), valueText(nameOffset, 2), 2,
                               base + offsetof(IMAGE_BOUND_IMPORT_DESCRIPTOR, OffsetModuleName),
                               QString::fromUtf8(moduleName), nameOffset));
        list->append(createRow(QStringLiteral("NumberOfModuleForwarderRefs"), valueText(forwarders, 2), 2,
                               base + offsetof(IMAGE_BOUND_IMPORT_DESCRIPTOR, NumberOfModuleForwarderRefs),
                               QStringLiteral("依赖的DLL数目"), forwarders));
    }
    return list;
}

QStandardItemModel* BindImport::buildModel(FieldRowList* rowList)
{
    // The title rows fill column 0 only; the tree takes its columns from the
    // top level, so the children's value and note columns must be declared.
    auto* result = new QStandardItemModel(0, 3);
    if (!rowList)
        return result;
    const int count = rowList->size() / rowsPerDescriptor;
    for (int d = 0; d < count; ++d) {
        auto* title = new QStandardItem(rowList->at(d * rowsPerDescriptor + 1)->valueText);
        result->appendRow(title);
        for (int j = 0; j < rowsPerDescriptor; ++j) {
            const FieldRow* row = rowList->at(d * rowsPerDescriptor + j);
            title->appendRow(
                {new QStandardItem(row->name), new QStandardItem(row->valueText), new QStandardItem(row->note)});
        }
    }
    if (descriptorsTruncated)
        result->appendRow(new QStandardItem(truncatedRowText()));
    return result;
}
