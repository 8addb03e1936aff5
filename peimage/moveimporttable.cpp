#include "importwalk.h"
#include "peimage.h"

EditResult PeImage::moveImportTableEdit(qint32 index, quint32 offset)
{
    const IMAGE_SECTION_HEADER* target = sectionHeader(index);
    if (!target)
        return EditResult::refused(EditReason::noSuchSection);
    if (!importDescriptors_)
        return EditResult::refused(QT_TRANSLATE_NOOP("EditResult", "没有导入表"));
    if (rvaToFoa(dataDirectories_[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress) == 0)
        return EditResult::refused(EditReason::tableInNoSection);

    // Descriptors are counted as the loader reads them, so tables that use
    // only FirstThunk move whole; the descriptor that ends the run goes too.
    const ImportDescriptorWalk walk = walkImportDescriptors(*this, ImportRunEnd::AtNoNameOrFirstThunk);
    if (walk.truncated || !walk.endInside)
        return EditResult::refused(QT_TRANSLATE_NOOP("EditResult", "导入表没有正常结束"));
    const quint32 length = quint32(walk.offsets.size() + 1) * sizeof(IMAGE_IMPORT_DESCRIPTOR);
    const quint32 targetRva = target->VirtualAddress + offset;
    const EditResult written = writeIntoSectionEdit(importDescriptors_, length, index, offset);
    if (!written)
        return written;
    setField(&dataDirectories_[IMAGE_DIRECTORY_ENTRY_IMPORT], offsetof(IMAGE_DATA_DIRECTORY, VirtualAddress),
             targetRva);
    return reparsed();
}
