#include "listreader.h"
#include "peimage.h"
#include "relocwalk.h"

#include <QDebug>

#include <cstring>

EditResult PeImage::rebaseEdit(quint64 newBase)
{
    if (!baseRelocation)
        return EditResult::refused(QT_TRANSLATE_NOOP("EditResult", "没有重定位表"));
    const quint64 oldBase = imageBase();
    if (is32Bit ? (newBase >> 32 == 0 && quint32(newBase) == quint32(oldBase)) : newBase == oldBase)
        return EditResult::done();
    const quint64 delta = newBase - oldBase;
    const quint32 delta32 = quint32(newBase) - quint32(oldBase);

    const RelocWalk walk = walkRelocBlocks(*this, true);
    // Targets are found through the section table as it stands before the
    // first write, so a relocation that patches the table moves no target.
    const ListReader reader(*this);
    // Entries are read as they are applied, as the loader reads them: a
    // hostile SizeOfBlock claims the rest of the file, which a merge can make
    // a gigabyte long, and a list of them all would take several.
    for (const RelocBlockInfo& block : walk.blocks) {
        forEachRelocEntry(*this, block, [&](const RelocEntry& entry) {
            const bool highLow = entry.type() == IMAGE_REL_BASED_HIGHLOW;
            // 64-bit addresses are applied in PE32+ images only.
            const bool dir64 = !is32Bit && entry.type() == IMAGE_REL_BASED_DIR64;
            if (!highLow && !dir64)
                return;
            // Offset 0 is where an RVA in no section translates to: no target.
            const quint32 target = reader.rvaToFoa(block.pageRva + entry.pageOffset());
            if (target == 0)
                return;
            if (highLow) {
                const auto value = valueAt<quint32>(target);
                if (!value)
                    return;
                qDebug("原来的地址   %x", *value);
                const quint32 adjusted = *value + delta32;
                std::memcpy(writableBytes(target, sizeof adjusted), &adjusted, sizeof adjusted);
                qDebug("修改后的地址 %x", adjusted);
            } else {
                const auto value = valueAt<quint64>(target);
                if (!value)
                    return;
                qDebug("原来的地址   %llx", static_cast<unsigned long long>(*value));
                const quint64 adjusted = *value + delta;
                std::memcpy(writableBytes(target, sizeof adjusted), &adjusted, sizeof adjusted);
                qDebug("修改后的地址 %llx", static_cast<unsigned long long>(adjusted));
            }
        });
    }

    if (is32Bit)
        writable(&ntHeaders32->OptionalHeader)->ImageBase = quint32(newBase);
    else
        writable(&ntHeaders64->OptionalHeader)->ImageBase = newBase;
    return reparsed();
}
