#include "sectionlist.h"

#include "headerrows.h"
#include "peimage.h"
#include "truncatedrow.h"
#include "valuetext.h"
#include "walklimits.h"

static_assert(sectionRowsPerEntry == 13 && sectionFieldRows == 10, "the section page's row layout");

namespace {

// What a cell of an item model shows for a text that is set, even an empty
// one: a cell, not the absence of one.
QString shown(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

SectionList::SectionList(const PeImage* image)
    : TextList(image, {}, 3), sections(image ? shownSectionCount(*image) : 0),
      cut(image && image->sectionHeaders() && image->sectionCount() > kMaxSectionsShown)
{
}

SectionList::~SectionList()
{
    qDeleteAll(cachedRows);
}

FieldRow* SectionList::fieldRow(int row) const
{
    if (row == sections * sectionRows && cut)
        return noticeRow();
    if (row < 0 || row >= sections * sectionRows)
        return nullptr;
    const int section = row / sectionRows;
    if (section != cachedSection) {
        qDeleteAll(cachedRows);
        cachedRows.clear();
        appendSectionRows(*source, section, &cachedRows);
        cachedSection = section;
    }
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
    return column == 1 && row < sections * sectionRows && row % sectionRows < fieldRows;
}
