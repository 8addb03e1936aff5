#include "boundimportrows.h"

#include "boundimportwalk.h"
#include "headerfields.h"
#include "listreader.h"
#include "peimage.h"
#include "truncatedrow.h"
#include "valuetext.h"

#include <QCoreApplication>

namespace {

// This page follows the full-bytes and decimal switches but never shows the
// prefix.
QString valueText(quint64 value, int size)
{
    return QStringLiteral("%1").arg(value, valueStyle().fullBytes ? 2 * size : 0, valueStyle().decimal ? 10 : 16,
                                    QLatin1Char('0'));
}

} // namespace

FieldRowList* boundImportRows(const PeImage& image)
{
    auto* list = new FieldRowList;
    if (!image.boundImport())
        return list;

    const quint64 directoryOffset = quint64(image.offsetOf(image.boundImport()));
    const BoundImportWalk walk = walkBoundImports(image);
    ListReader reader(image);
    for (int d = 0; d < walk.offsets.size(); ++d) {
        const auto* descriptor = image.at<IMAGE_BOUND_IMPORT_DESCRIPTOR>(walk.offsets[d]);
        const QVector<HeaderField> fields = boundImportDescriptorFields(image, walk.offsets[d], d);
        // The descriptor's row is named by the module name's offset, as the
        // value of its second field writes it, and stands for the descriptor.
        FieldRow* title = makeRow(QString(), QString(), int(sizeof(IMAGE_BOUND_IMPORT_DESCRIPTOR)),
                                  image.bytesAt(walk.offsets[d], sizeof(IMAGE_BOUND_IMPORT_DESCRIPTOR)), QString());
        list->append(title);
        for (const HeaderField& field : fields) {
            const quint64 value = readFieldValue(image, field);
            QString note = QCoreApplication::translate("HeaderFields", field.note);
            // The notes hold what the file says: the time and the module name.
            if (field.id.endsWith(QLatin1String(".TimeDateStamp"))) {
                note = note.arg(PeImage::formatTimeStamp(descriptor->TimeDateStamp));
            } else if (field.id.endsWith(QLatin1String(".OffsetModuleName"))) {
                note = QString::fromUtf8(
                    reader.nameAt(directoryOffset + descriptor->OffsetModuleName, ListReader::kMaxModuleNameLength));
            }
            const bool keepsValue = !field.id.endsWith(QLatin1String(".TimeDateStamp"));
            FieldRow* row = makeRow(QString::fromUtf8(field.name), valueText(value, field.size), field.size,
                                    image.bytesAt(field.offset, quint64(field.size)), note, keepsValue ? value : 0);
            row->id = field.id;
            row->depth = 1;
            if (field.id.endsWith(QLatin1String(".OffsetModuleName")))
                title->name = row->valueText;
            list->append(row);
        }
    }
    if (walk.truncated)
        list->append(makeNotice(truncatedRowText()));
    return list;
}
