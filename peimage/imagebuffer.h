#pragma once

#include <QtGlobal>

// The memory that holds a whole file, and the one place that allocates,
// grows and frees it.
//
// Small buffers live on the heap, where the sanitizers guard their ends and
// growing one copies little. From kMappedFrom bytes on, a buffer is an
// anonymous mapping of its own with room to grow, advised for huge pages as a
// whole (advice on part of it would split the mapping, and a split mapping
// can no longer be remapped): it grows into its room, or by moving page
// tables, never by copying its bytes, and its pages cost nothing until they
// are written.
//
// The file itself is never mapped: a private mapping of a file loses its
// pages, even those already copied on write, when another program truncates
// the file, and a read past the new end raises SIGBUS.
class ImageBuffer {
public:
    static constexpr quint64 kMappedFrom = quint64(1) << 20;

    enum Contents { Zeroed, Uninitialised };

    ImageBuffer() = default;
    // `size` bytes, zero or left for the caller to fill; a null buffer when
    // there is no memory for them (or `size` is 0).
    ImageBuffer(quint64 size, Contents contents);
    // Takes over `bytes` from malloc (a caller's buffer handed to
    // PeImage::replaceBuffer); free() releases them.
    static ImageBuffer adopt(quint8* bytes, quint64 size);

    ImageBuffer(ImageBuffer&& other) noexcept;
    ImageBuffer& operator=(ImageBuffer&& other) noexcept;
    ImageBuffer(const ImageBuffer&) = delete;
    ImageBuffer& operator=(const ImageBuffer&) = delete;
    ~ImageBuffer();

    quint8* data() const { return bytes; }
    quint64 size() const { return length; }
    explicit operator bool() const { return bytes != nullptr; }
    // Whether the bytes live in a mapping of their own rather than on the heap.
    bool isMapped() const { return mapped != 0; }

    // Keeps the first min(size, newSize) bytes; bytes past them are zero. The
    // buffer may move. Growing fails (false, nothing changed) only when memory
    // is short; shrinking always succeeds, and a new size of 0 is refused.
    bool resize(quint64 newSize);

private:
    void release();
    void guardSlack() const;
    void unguard() const;

    quint8* bytes = nullptr;
    quint64 length = 0;
    // Length of the mapping holding the bytes; 0 for heap memory.
    quint64 mapped = 0;
    // The largest size the mapping ever had: past it no byte was written, and
    // all read as zero without being touched.
    quint64 everHeld = 0;
};
