#pragma once

// How a structure's field table is written: one FieldSpec per field, the
// table turned into the HeaderFields that lie inside the buffer. Shared by
// the files that describe structures (headerfields.cpp and one file per
// directory); not for use outside the model.

#include "headerfields.h"
#include "peimage.h"

#include <QString>
#include <QVector>

#include <cstddef>
#include <limits>

// A field of one structure: the page's name (the id is the name without its
// '*'), where it lies in the structure, its width and its note.
struct FieldSpec {
    const char* name;
    size_t offset;
    int size;
    const char* note;
    bool isSigned = false;
};

// Offset and width of field `f` of structure `S`, for a FieldSpec.
#define QV_AT(S, f) offsetof(S, f), int(sizeof(S::f))

// Appends the field that `spec` places at `base` when it lies wholly inside
// the buffer. A base near 2^64 must not wrap around to the start of the file.
inline void appendInside(QVector<HeaderField>& fields, const PeImage& image, quint64 base, const QString& idPrefix,
                         const FieldSpec& spec)
{
    if (base > std::numeric_limits<quint64>::max() - spec.offset)
        return;
    const quint64 offset = base + spec.offset;
    if (!image.bytesAt(offset, quint64(spec.size)))
        return;
    QString key = QString::fromLatin1(spec.name);
    if (key.endsWith(QLatin1Char('*')))
        key.chop(1);
    fields.append({idPrefix + key, spec.name, offset, spec.size, spec.note, spec.isSigned});
}

// The fields of `specs` for the structure at file offset `base`.
template <size_t N>
QVector<HeaderField> fieldsAt(const PeImage& image, quint64 base, const QString& idPrefix, const FieldSpec (&specs)[N])
{
    QVector<HeaderField> fields;
    for (const FieldSpec& spec : specs)
        appendInside(fields, image, base, idPrefix, spec);
    return fields;
}

// The fields of the structure a parse result points at; none without one.
template <size_t N>
QVector<HeaderField> fieldsOf(const PeImage& image, const void* structure, const QString& idPrefix,
                              const FieldSpec (&specs)[N])
{
    const qint64 base = image.offsetOf(structure);
    return base < 0 ? QVector<HeaderField>() : fieldsAt(image, quint64(base), idPrefix, specs);
}
