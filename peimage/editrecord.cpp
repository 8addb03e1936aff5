/*
 * Estimates the record's memory: itself plus each journal step and the bytes it holds.
 */
#include "editrecord.h"

quint64 EditRecord::cost() const
{
    quint64 bytes = sizeof(EditRecord);
    for (const JournalStep& step : journal)
        bytes += sizeof(JournalStep) + quint64(step.before.size()) + step.buffer.size();
    return bytes;
}
