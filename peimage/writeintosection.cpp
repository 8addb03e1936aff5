#include "debuglog.h"
#include "peimage.h"

#include <cstring>

EditResult PeImage::writeIntoSectionEdit(const void* source, quint32 length, qint32 index, quint32 offset)
{
    if (quint32(index) >= quint32(sectionCount()))
        return EditResult::refused(EditReason::noSuchSection);
    const IMAGE_SECTION_HEADER* section = sectionHeader(index);
    const quint32 rawSize = section->SizeOfRawData;
    qCDebug(qvDebug, "offsetsize :%x", rawSize - length);
    // Strictly inside the raw data: the section's last byte is never written.
    if (length >= rawSize || offset >= rawSize - length)
        return EditResult::refused(EditReason::sectionTooSmall);
    // Room enough, but the loader maps none of it from the file.
    if (section->PointerToRawData == 0)
        return EditResult::refused(EditReason::sectionWithoutRawData);
    // The loader maps the raw data only up to VirtualSize rounded up to a
    // page: bytes written past that would never reach memory. The same
    // strict bound as above, on the mapped part.
    const quint32 mapped = mappedRawSize(*section);
    if (length >= mapped || offset >= mapped - length)
        return EditResult::refused(EditReason::beyondMappedRawData);
    if (!bytesAt(section->PointerToRawData, rawSize))
        return EditResult::refused(EditReason::sectionDataOutsideFile);
    if (length != 0 && !source)
        return EditResult::refused(EditReason::sectionTooSmall);
    // Raw data that starts inside the headers (at offset 0, say) would take
    // the table over the headers the loader reads first.
    const quint64 target = quint64(section->PointerToRawData) + offset;
    if (scope && length != 0 && target < scope->headersEnd)
        return EditResult::refused(QT_TRANSLATE_NOOP("EditResult", "目标位置在PE头中"));
    // The source may lie in this very buffer, even overlapping the target:
    // it is copied out before the target is opened for writing.
    if (length != 0) {
        allowWrites(quint64(section->PointerToRawData) + offset, length);
        const QByteArray bytes(static_cast<const char*>(source), int(length));
        std::memcpy(writableBytes(quint64(section->PointerToRawData) + offset, length), bytes.constData(), length);
    }
    return EditResult::done();
}
