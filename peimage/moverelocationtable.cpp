/*
 * Copies the base relocation blocks into a chosen section at a given offset and points the
 * relocation directory at the copy. It checks that the section and table exist, sums the sizes of
 * the blocks the walk found, confirms those bytes lie in the file, writes them with
 * writeIntoSectionEdit, then sets the directory's VirtualAddress and re-parses the headers.
 */
#include "debuglog.h"
#include "peimage.h"
#include "relocwalk.h"

EditResult PeImage::moveRelocationTableEdit(qint32 index, quint32 offset)
{
    qCDebug(qvDebug, "filenumber %d", int(fileHeader_->NumberOfSections));
    const IMAGE_SECTION_HEADER* target = sectionHeader(index);
    if (!target)
        return EditResult::refused(EditReason::noSuchSection);
    if (!baseRelocation_ || baseRelocation_->SizeOfBlock == 0 || baseRelocation_->VirtualAddress == 0)
        return EditResult::refused(QT_TRANSLATE_NOOP("EditResult", "没有重定位表"));
    if (rvaToFoa(dataDirectories_[IMAGE_DIRECTORY_ENTRY_BASERELOC].VirtualAddress) == 0)
        return EditResult::refused(EditReason::tableInNoSection);

    // The blocks up to, not including, the one that closes the table; a table
    // cut short by the end of the file or by the walk's limit is not moved.
    const RelocWalk walk = walkRelocBlocks(*this);
    if (walk.truncated)
        return EditResult::refused(QT_TRANSLATE_NOOP("EditResult", "重定位表不完整"));
    // The copy is one run from the first block onward: blocks of 0x10 and 0x0C give a length of
    // 0x1C.
    quint64 length = 0;
    for (const RelocBlockInfo& block : walk.blocks)
        length += block.sizeOfBlock;
    qCDebug(qvDebug, "reloc len: %x", quint32(length));
    const quint64 first = quint64(offsetOf(baseRelocation_));
    // The cap keeps the length within the quint32 that writeIntoSectionEdit takes.
    if (length > 0xFFFFFFFFu || !bytesAt(first, length))
        return EditResult::refused(QT_TRANSLATE_NOOP("EditResult", "重定位表超出文件末尾"));

    const quint32 targetOffset = target->PointerToRawData + offset;
    const EditResult written = writeIntoSectionEdit(fileBuffer_ + first, quint32(length), index, offset);
    if (!written)
        return written;
    // The new RVA is found from the copy's file offset through foaToRva, so it follows the target
    // section's mapping.
    setField(&dataDirectories_[IMAGE_DIRECTORY_ENTRY_BASERELOC], offsetof(IMAGE_DATA_DIRECTORY, VirtualAddress),
             foaToRva(targetOffset));
    return reparsed();
}
