/*
 * Finds the TLS directory through its data directory entry and lists its callback array. `present`
 * is set once the RVA is non-zero, `directoryOffset` once the whole directory lies in the file,
 * and callbacks are read only after both.
 */
#include "tlswalk.h"

#include "peimage.h"
#include "walklimits.h"

TlsWalk walkTls(const PeImage& image)
{
    TlsWalk walk;
    const IMAGE_DATA_DIRECTORY* entry = image.dataDirectory(IMAGE_DIRECTORY_ENTRY_TLS);
    if (!entry)
        return walk;
    const quint32 rva = entry->VirtualAddress;
    if (rva == 0)
        return walk;
    walk.present = true;
    // A directory in no section would be read from the DOS header: it is
    // not shown as the TLS directory.
    const quint32 offset = image.rvaToFoa(rva);
    const quint64 size = image.is32Bit() ? sizeof(IMAGE_TLS_DIRECTORY32) : sizeof(IMAGE_TLS_DIRECTORY64);
    if (offset == 0 || !image.bytesAt(offset, size))
        return walk;
    walk.directoryOffset = offset;

    const quint64 callbacks = image.is32Bit() ? image.at<IMAGE_TLS_DIRECTORY32>(offset)->AddressOfCallBacks
                                              : image.at<IMAGE_TLS_DIRECTORY64>(offset)->AddressOfCallBacks;
    const quint64 base = image.imageBase();
    // The VA becomes an RVA only when it is at or above ImageBase and less than 4 GiB past it:
    // base 0x400000 and VA 0x403000 give RVA 0x3000.
    if (callbacks < base || callbacks - base > 0xFFFFFFFFu)
        return walk;
    const quint32 arrayOffset = image.rvaToFoa(quint32(callbacks - base));
    if (arrayOffset == 0)
        return walk;
    const int entrySize = image.is32Bit() ? 4 : 8;
    for (quint64 at = arrayOffset;; at += quint64(entrySize)) {
        // A slot that runs past the file reads as 0, so it ends the array as a terminator would.
        const quint64 address =
            image.is32Bit() ? image.valueAt<quint32>(at).value_or(0) : image.valueAt<quint64>(at).value_or(0);
        if (address == 0)
            break;
        if (walk.callbacks.size() == kMaxTlsCallbacks) {
            walk.truncated = true;
            break;
        }
        walk.callbacks.append({at, address});
    }
    return walk;
}
