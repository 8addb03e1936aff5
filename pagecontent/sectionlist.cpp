/*
 * Backs the section page with rows made on demand. fieldRow builds the rows of one section through
 * appendSectionRows and keeps them until a row of another section is asked for. shapeOfRow gives
 * rows that carry only a width, without touching the image. reportRowsOf writes the printed report
 * straight from the header bytes. Rows are numbered section * 13 + position, with one notice row
 * after them all when the table was cut.
 */
#include "sectionlist.h"

#include "fieldmeaning.h"
#include "headerfields.h"
#include "headerrows.h"
#include "peimage.h"
#include "truncatedrow.h"
#include "valuetext.h"
#include "walklimits.h"

#include <QCoreApplication>

// The class's own row constants must match those of the row builder, or row arithmetic would split
// sections in the wrong place.
static_assert(sectionRowsPerEntry == 13 && sectionFieldRows == 10, "the section page's row layout");

namespace {

// What a cell of an item model shows for a text that is set, even an empty
// one: a cell, not the absence of one.
QString shown(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

// cut is set only when a section table exists and holds more than kMaxSectionsShown headers.
SectionList::SectionList(const PeImage* image)
    : TextList(image, {}, 3), sections(image ? shownSectionCount(*image) : 0),
      cut(image && image->sectionHeaders() && image->sectionCount() > kMaxSectionsShown)
{
}

QVector<ReportRow> SectionList::reportRowsOf(int section, bool ids, bool notes) const
{
    QVector<ReportRow> made;
    if (section < 0 || section >= sections)
        return made;
    // Each header lies at the table start plus 40 bytes per section: with the table at 0x178,
    // section 2 is at 0x178 + 0x50 = 0x1c8.
    const qint64 table = source->offsetOf(source->sectionHeaders());
    const quint64 base = quint64(table) + quint64(section) * sizeof(IMAGE_SECTION_HEADER);
    // This fallback goes through fieldRow, so it replaces the cached section's rows.
    if (table < 0 || !source->bytesAt(base, sizeof(IMAGE_SECTION_HEADER))) {
        // Not whole in the file: the rows the page makes, as they are.
        for (int row = section * sectionRows; row < section * sectionRows + fieldRows; ++row) {
            if (const FieldRow* field = fieldRow(row))
                made.append(reportRow(*source, *field));
        }
        return made;
    }
    // Field places are found once, from whichever section is asked for first. Their offsets are
    // relative to the header and their ids have the "Section[n]." prefix cut off, so they hold for
    // every section.
    if (places.isEmpty()) {
        const QString prefix = QStringLiteral("Section[%1].").arg(section);
        for (const HeaderField& field : sectionHeaderFields(*source, section)) {
            FieldPlace place;
            place.at = quint32(field.offset - base);
            place.size = field.size;
            place.idSuffix = field.id.mid(prefix.size());
            place.name = QString::fromUtf8(field.name);
            place.note = QCoreApplication::translate("HeaderFields", field.note);
            if (field.id.endsWith(QLatin1String(".Name")))
                place.kind = FieldPlace::Name;
            else if (field.id.endsWith(QLatin1String(".Characteristics")))
                place.kind = FieldPlace::Characteristics;
            places.append(place);
        }
    }
    QString prefix;
    if (ids) {
        prefix = QStringLiteral("Section[");
        appendDecimal(prefix, quint64(section));
        prefix += QLatin1String("].");
    }
    made.resize(places.size());
    for (int k = 0; k < places.size(); ++k) {
        const FieldPlace& place = places[k];
        ReportRow& row = made[k];
        const quint8* data = source->bytesAt(base + place.at, quint64(place.size));
        if (ids)
            row.id = prefix + place.idSuffix;
        row.name = place.name;
        if (notes)
            row.note = place.note;
        row.offset = qint64(base + place.at);
        row.size = place.size;
        // The name is read up to its first NUL, at most its field size, and bracketed: an 8-byte
        // ".text" field gives "[.text]".
        if (place.kind == FieldPlace::Name) {
            // Text, and an 8-character name has no terminator.
            const auto* name = reinterpret_cast<const char*>(data);
            row.value =
                QLatin1Char('[') + QString::fromUtf8(name, int(qstrnlen(name, uint(place.size)))) + QLatin1Char(']');
            continue;
        }
        const quint64 value = readField(data, place.size);
        appendFieldValueText(row.value, value, place.size);
        // Only with notes asked for does Characteristics get its flag names added.
        if (place.kind == FieldPlace::Characteristics && notes)
            row.note = noteWithFlagNames(place.note, sectionCharacteristicsNames(quint32(value)));
    }
    return made;
}

SectionList::~SectionList()
{
    qDeleteAll(cachedRows);
}

FieldRow* SectionList::fieldRow(int row) const
{
    // The notice row sits just past the last section's rows, only when the table was cut.
    if (row == sections * sectionRows && cut)
        return noticeRow();
    if (row < 0 || row >= sections * sectionRows)
        return nullptr;
    // For example, row 27 is section 2, position 1 within it.
    const int section = row / sectionRows;
    if (section != cachedSection) {
        // Switching sections deletes the old rows, so pointers returned for the previous section
        // no longer hold.
        qDeleteAll(cachedRows);
        cachedRows.clear();
        appendSectionRows(*source, section, &cachedRows);
        cachedSection = section;
    }
    // value() gives null when appendSectionRows made fewer rows than the position asks for.
    return cachedRows.value(row % sectionRows);
}

FieldRow* SectionList::shapeOfRow(int row) const
{
    if (row == sections * sectionRows && cut)
        return noticeRow();
    if (row < 0 || row >= sections * sectionRows)
        return nullptr;
    // The widths of IMAGE_SECTION_HEADER's fields in order; the blank rows
    // have none.
    static const qint32 widths[sectionRows] = {8, 4, 4, 4, 4, 4, 4, 2, 2, 4, 0, 0, 0};
    // Each call replaces the shape row, so the pointer from the previous call no longer holds.
    shape.reset(new FieldRow);
    shape->size = widths[row % sectionRows];
    return shape.get();
}

FieldRow* SectionList::noticeRow() const
{
    if (!notice)
        notice.reset(makeNotice(truncatedRowText()));
    return notice.get();
}

QString SectionList::text(int row, int column) const
{
    // Any row past the field rows is the notice row, whose text is in the first column only.
    if (row >= sections * sectionRows)
        return column == 0 ? truncatedRowText() : QString();
    const FieldRow* field = fieldRow(row);
    if (!field)
        return {};
    switch (column) {
    case 0:
        return shown(field->name);
    case 1:
        return shown(field->valueText);
    default:
        return shown(field->note);
    }
}

CellTips SectionList::tips(int row, int column) const
{
    const FieldRow* field = row < sections * sectionRows ? fieldRow(row) : nullptr;
    if (!field)
        return {};
    if (column == 0)
        return {shown(field->note), QString()};
    if (column == 1)
        return {QString(), field->valueToolTip.isEmpty() ? QString() : field->valueToolTip};
    return {};
}

bool SectionList::editable(int row, int column) const
{
    // Only the value column of a section's first 10 rows is editable.
    return column == 1 && row < sections * sectionRows && row % sectionRows < fieldRows;
}
