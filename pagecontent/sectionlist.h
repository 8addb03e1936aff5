#pragma once

#include "fieldrow.h"
#include "pagereport.h"
#include "textlist.h"

#include <memory>
#include <vector>

// The section table as its page shows it (the rows of sectionRows), each row
// made when it is asked for: per section its name, nine numeric fields and
// three blank rows; a last row when the table is longer than the page shows.
// The rows of the section last asked for are kept, so a view painting a
// screenful reads each header once; a table of 4,096 sections costs nothing
// per row until a row is shown.
class SectionList : public TextList {
public:
    explicit SectionList(const PeImage* image);
    ~SectionList() override;

    int rowCount() const override { return sections * sectionRows + (cut ? 1 : 0); }
    QString text(int row, int column) const override;
    CellTips tips(int row, int column) const override;
    // Of a field its value; names, notes, blank rows and the last row are the
    // page's.
    bool editable(int row, int column) const override;

    // The field row at `row` as sectionRows makes it, from the image as it
    // is now; null outside the list. Valid until a row of another section is
    // asked for.
    FieldRow* fieldRow(int row) const;
    // The same row without reading the image (name and width only, no
    // bytes), for a page whose buffer has been replaced: whatever is done
    // with it stops at the page's stale check.
    FieldRow* shapeOfRow(int row) const;

    int sectionCount() const { return sections; }
    // The rows of section `section` as qvpe prints them (its fields, not
    // the blank rows), written straight from the header: the fields' places
    // and texts are found once, the numbers written digit by digit. Without
    // `ids` and `notes` the rows have none.
    QVector<ReportRow> reportRowsOf(int section, bool ids = true, bool notes = true) const;

private:
    FieldRow* noticeRow() const;

    static constexpr int sectionRows = 13; // sectionRowsPerEntry
    static constexpr int fieldRows = 10;   // sectionFieldRows

    const int sections;
    const bool cut;
    mutable int cachedSection = -1;
    mutable FieldRowList cachedRows;
    mutable std::unique_ptr<FieldRow> shape;
    mutable std::unique_ptr<FieldRow> notice;
    // Where each field lies in a header, its id after "Section[n]." and its texts.
    struct FieldPlace {
        quint32 at = 0;
        int size = 0;
        QString idSuffix;
        QString name;
        QString note;
        enum Kind { Number, Name, Characteristics } kind = Number;
    };
    mutable QVector<FieldPlace> places;
};
