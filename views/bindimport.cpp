#include "bindimport.h"

#include "boundimportwalk.h"
#include "headerfields.h"
#include "listreader.h"
#include "peimage.h"
#include "truncatedrow.h"

#include <QCoreApplication>
#include <QDebug>
#include <QStandardItemModel>


namespace {

// This page follows the full-bytes and decimal switches but never shows the
// prefix.
QString valueText(quint64 value, int size)
{
    return QStringLiteral("%1").arg(value, valueStyle().fullBytes ? 2 * size : 0, valueStyle().decimal ? 10 : 16,
                                    QLatin1Char('0'));
}

} // namespace

BindImport::BindImport(QWidget* parent) : TreeView(parent)
{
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
    for (int d = 0; d < walk.offsets.size(); ++d) {
        const auto* descriptor = image->at<IMAGE_BOUND_IMPORT_DESCRIPTOR>(walk.offsets[d]);
        const QVector<HeaderField> fields = boundImportDescriptorFields(*image, walk.offsets[d], d);
        for (const HeaderField& field : fields) {
            const quint64 value = readFieldValue(*image, field);
            QString note = QCoreApplication::translate("HeaderFields", field.note);
            // The notes hold what the file says: the time and the module name.
            if (field.id.endsWith(QLatin1String(".TimeDateStamp"))) {
                note = note.arg(PeImage::formatTimeStamp(descriptor->TimeDateStamp));
            } else if (field.id.endsWith(QLatin1String(".OffsetModuleName"))) {
                note = QString::fromUtf8(
                    reader.nameAt(directoryOffset + descriptor->OffsetModuleName, ListReader::kMaxModuleNameLength));
            }
            const bool keepsValue = !field.id.endsWith(QLatin1String(".TimeDateStamp"));
            list->append(createRow(QString::fromUtf8(field.name), valueText(value, field.size), field.size,
                                   image->bytesAt(field.offset, quint64(field.size)), note, keepsValue ? value : 0));
        }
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
