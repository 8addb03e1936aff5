#include "editrecord.h"

#include <cstdlib>

JournalStep::JournalStep(JournalStep&& other) noexcept
    : kind(other.kind), offset(other.offset), before(std::move(other.before)), buffer(other.buffer), size(other.size),
      life(std::move(other.life)), gap(other.gap)
{
    other.buffer = nullptr;
}

JournalStep& JournalStep::operator=(JournalStep&& other) noexcept
{
    if (this != &other) {
        std::free(buffer);
        kind = other.kind;
        offset = other.offset;
        before = std::move(other.before);
        buffer = other.buffer;
        size = other.size;
        life = std::move(other.life);
        gap = other.gap;
        other.buffer = nullptr;
    }
    return *this;
}

JournalStep::~JournalStep()
{
    std::free(buffer);
}

quint64 EditRecord::cost() const
{
    quint64 bytes = sizeof(EditRecord);
    for (const JournalStep& step : journal)
        bytes += sizeof(JournalStep) + quint64(step.before.size()) + (step.buffer ? quint64(step.size) : 0);
    return bytes;
}
