/*
 * Walks a PeImage's import structures. walkImportDescriptors steps through the descriptor array
 * from its first entry and collects their file offsets. walkThunks reads one thunk array into raw
 * entries, which thunkIsOrdinal, thunkOrdinal, importByName and importNameSpans then decode. Name
 * lookups go through a ListReader, so every entry of a list shares one section index and one
 * name-length budget.
 */
#include "importwalk.h"

#include "listreader.h"
#include "peimage.h"
#include "walklimits.h"

ImportDescriptorWalk walkImportDescriptors(const PeImage& image, ImportRunEnd end)
{
    ImportDescriptorWalk walk;
    const qint64 first = image.offsetOf(image.importDescriptors());
    if (first < 0)
        return walk;
    quint64 offset = quint64(first);
    for (;;) {
        const auto* descriptor = image.at<IMAGE_IMPORT_DESCRIPTOR>(offset);
        // Set before the null check, so a descriptor that leaves the file still records where the
        // run stopped, with endInside left false.
        walk.endOffset = quint32(offset);
        if (!descriptor)
            break;
        const quint32 thunk =
            end == ImportRunEnd::AtNoNameOrOriginalFirstThunk ? descriptor->OriginalFirstThunk : descriptor->FirstThunk;
        // Either field being zero ends the run. Which thunk field counts depends on `end`.
        if (descriptor->Name == 0 || thunk == 0) {
            walk.endInside = true;
            break;
        }
        // Checked before appending, so offsets never holds more than kMaxImportDescriptors;
        // endOffset then points at the first descriptor left out.
        if (walk.offsets.size() == kMaxImportDescriptors) {
            walk.truncated = true;
            break;
        }
        walk.offsets.append(quint32(offset));
        offset += sizeof(IMAGE_IMPORT_DESCRIPTOR);
    }
    return walk;
}

ThunkWalk walkThunks(const PeImage& image, quint32 tableRva)
{
    ThunkWalk walk;
    walk.entrySize = image.is32Bit() ? 4 : 8;
    // An RVA outside every section gives offset 0, so the walk reads from the start of the file.
    walk.tableOffset = image.rvaToFoa(tableRva);
    for (quint64 offset = walk.tableOffset;; offset += quint64(walk.entrySize)) {
        std::optional<quint64> entry;
        if (walk.entrySize == 4) {
            if (const auto narrow = image.valueAt<quint32>(offset))
                entry = *narrow;
        } else {
            entry = image.valueAt<quint64>(offset);
        }
        // A read past the end of the file ends the walk just as a zero entry does; the two cases
        // are not told apart.
        if (!entry || *entry == 0)
            break;
        if (walk.entries.size() == kMaxThunksPerDll) {
            walk.truncated = true;
            break;
        }
        walk.entries.append(*entry);
    }
    return walk;
}

bool thunkIsOrdinal(quint64 entry, int entrySize)
{
    // Example: 0x80000010 in PE32 imports ordinal 0x10. The same value in PE32+ imports by name,
    // because only bit 63 counts there.
    return entrySize == 4 ? (entry & 0x80000000u) != 0 : (entry & (quint64(1) << 63)) != 0;
}

quint16 thunkOrdinal(quint64 entry)
{
    return quint16(entry & 0xFFFF);
}

ImportByName importByName(const PeImage& image, quint64 entry)
{
    ListReader reader(image);
    return importByName(image, reader, entry);
}

ImportByName importByName(const PeImage& image, ListReader& reader, quint64 entry)
{
    ImportByName result;
    // Only the low 32 bits are an RVA, so a PE32+ entry's upper bits are dropped. Offset 0 means
    // no section holds that RVA.
    const quint32 offset = reader.rvaToFoa(quint32(entry & 0xFFFFFFFFu));
    if (offset == 0)
        return result;
    // The 2-byte hint must lie inside the file before found is set. The name follows it at offset
    // + 2.
    const auto hint = image.valueAt<quint16>(offset);
    if (!hint)
        return result;
    result.found = true;
    result.hint = *hint;
    result.name = reader.nameAt(quint64(offset) + 2);
    return result;
}

QVector<ImportNameSpan> importNameSpans(const PeImage& image, ListReader& reader, const ThunkWalk& walk)
{
    // One default span per entry keeps the indices aligned with walk.entries. Ordinal entries and
    // unreadable hints keep offset 0.
    QVector<ImportNameSpan> spans(walk.entries.size());
    for (int k = 0; k < walk.entries.size(); ++k) {
        const quint64 entry = walk.entries[k];
        if (thunkIsOrdinal(entry, walk.entrySize))
            continue;
        const quint32 offset = reader.rvaToFoa(quint32(entry & 0xFFFFFFFFu));
        if (offset == 0 || !image.valueAt<quint16>(offset))
            continue;
        spans[k].offset = offset;
        // Each name is charged to the reader's budget in entry order, so these spans match what
        // successive importByName calls would return.
        spans[k].name = reader.nameSpanAt(quint64(offset) + 2);
    }
    return spans;
}
