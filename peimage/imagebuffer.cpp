#include "imagebuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#define QV_MAPPED_BUFFERS 1
#endif

#if defined(__SANITIZE_ADDRESS__)
#define QV_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_ASAN 1
#endif
#endif
#ifdef QV_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

#ifdef QV_MAPPED_BUFFERS
// A mapping for `size` bytes comes in whole 2 MiB blocks, with a sixteenth
// more for the edits to grow into without a system call: address space costs
// nothing until it is written. The kernel places a mapping of whole blocks
// on a 2 MiB boundary, so every block can be one huge page and a move carries
// whole page-table entries instead of splitting each into 512.
quint64 mappingFor(quint64 size)
{
    constexpr quint64 block = quint64(2) << 20;
    return (size + size / 16 + block - 1) / block * block;
}

quint8* mapAnonymous(quint64 length)
{
    void* memory = mmap(nullptr, size_t(length), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return nullptr;
#ifdef MADV_HUGEPAGE
    // Filling hundreds of MiB is dominated by faulting its pages in; 2 MiB
    // pages take 512 times fewer faults.
    madvise(memory, size_t(length), MADV_HUGEPAGE);
#endif
    return static_cast<quint8*>(memory);
}
#endif

} // namespace

ImageBuffer::ImageBuffer(quint64 size, Contents contents)
{
    if (size == 0)
        return;
#ifdef QV_MAPPED_BUFFERS
    // A new mapping reads as zero: there is nothing to fill either way.
    if (size >= kMappedFrom) {
        const quint64 capacity = mappingFor(size);
        bytes = mapAnonymous(capacity);
        if (bytes) {
            length = size;
            mapped = capacity;
            everHeld = size;
            guardSlack();
        }
        return;
    }
#endif
    bytes = static_cast<quint8*>(contents == Zeroed ? std::calloc(size_t(size), 1) : std::malloc(size_t(size)));
    length = bytes ? size : 0;
}

ImageBuffer ImageBuffer::adopt(quint8* bytes, quint64 size)
{
    ImageBuffer buffer;
    if (bytes && size != 0) {
        buffer.bytes = bytes;
        buffer.length = size;
    }
    return buffer;
}

ImageBuffer::ImageBuffer(ImageBuffer&& other) noexcept
    : bytes(std::exchange(other.bytes, nullptr)), length(std::exchange(other.length, 0)),
      mapped(std::exchange(other.mapped, 0)), everHeld(std::exchange(other.everHeld, 0))
{
}

ImageBuffer& ImageBuffer::operator=(ImageBuffer&& other) noexcept
{
    if (this != &other) {
        release();
        bytes = std::exchange(other.bytes, nullptr);
        length = std::exchange(other.length, 0);
        mapped = std::exchange(other.mapped, 0);
        everHeld = std::exchange(other.everHeld, 0);
    }
    return *this;
}

ImageBuffer::~ImageBuffer()
{
    release();
}

void ImageBuffer::release()
{
    if (!bytes)
        return;
    if (mapped != 0) {
        unguard();
#ifdef QV_MAPPED_BUFFERS
        munmap(bytes, size_t(mapped));
#endif
    } else {
        std::free(bytes);
    }
    bytes = nullptr;
    length = 0;
    mapped = 0;
    everHeld = 0;
}

bool ImageBuffer::resize(quint64 newSize)
{
    if (!bytes || newSize == 0)
        return false;
    if (mapped != 0) {
#ifdef QV_MAPPED_BUFFERS
        const quint64 capacity = mappingFor(newSize);
        unguard();
        const bool outgrown = newSize > mapped;
        if (outgrown || (newSize < length && capacity < mapped)) {
            // Shrinking never moves; growing moves the page tables when the
            // addresses after the mapping are taken.
            void* moved = mremap(bytes, size_t(mapped), size_t(capacity), outgrown ? MREMAP_MAYMOVE : 0);
            if (moved != MAP_FAILED) {
                bytes = static_cast<quint8*>(moved);
                mapped = capacity;
                everHeld = std::min(everHeld, mapped);
            } else if (outgrown) {
                guardSlack();
                return false;
            }
        }
        // Bytes past the size may still hold those of a larger one; the rest
        // are left untouched, so a new section costs no page until written.
        if (newSize > length)
            std::memset(bytes + length, 0, size_t(std::min(newSize, everHeld) - length));
        length = newSize;
        everHeld = std::max(everHeld, length);
        guardSlack();
        return true;
#endif
    }
    if (newSize <= length) {
        // A failed shrink leaves the longer block, which serves as well.
        if (auto* shrunk = static_cast<quint8*>(std::realloc(bytes, size_t(newSize))))
            bytes = shrunk;
        length = newSize;
        return true;
    }
#ifdef QV_MAPPED_BUFFERS
    // Leaving the heap costs one copy of the small buffer; no later growth
    // copies anything.
    if (newSize >= kMappedFrom) {
        ImageBuffer grown(newSize, Zeroed);
        if (!grown)
            return false;
        std::memcpy(grown.bytes, bytes, size_t(length));
        *this = std::move(grown);
        return true;
    }
#endif
    auto* grown = static_cast<quint8*>(std::realloc(bytes, size_t(newSize)));
    if (!grown)
        return false;
    std::memset(grown + length, 0, size_t(newSize - length));
    bytes = grown;
    length = newSize;
    return true;
}

// Under AddressSanitizer a mapping's room past the bytes is marked as not
// ours, as the heap's guard bytes are, so a read past the image is reported.
// The bytes themselves are marked as ours: a mapping that moved may land
// where marks of an earlier one were left.
void ImageBuffer::guardSlack() const
{
#ifdef QV_ASAN
    if (mapped != 0) {
        ASAN_UNPOISON_MEMORY_REGION(bytes, size_t(length));
        ASAN_POISON_MEMORY_REGION(bytes + length, size_t(mapped - length));
    }
#endif
}

void ImageBuffer::unguard() const
{
#ifdef QV_ASAN
    if (mapped != 0)
        ASAN_UNPOISON_MEMORY_REGION(bytes, size_t(mapped));
#endif
}
