#pragma once

#include <memory>

// Tells whether the buffer of an image that someone took pointers from is
// still the live one. PeImage hands out a watch on its current buffer; every
// buffer replacement and every close ends that buffer's life, so a view or a
// dialog holding pointers into it can check before it touches them. The watch
// outlives the image itself, which is what makes the check safe after a close.
class BufferWatch {
public:
    BufferWatch() = default;
    explicit BufferWatch(std::weak_ptr<const void> life) : life_(std::move(life)) {}

    bool isLive() const { return !life_.expired(); }

private:
    std::weak_ptr<const void> life_;
};
