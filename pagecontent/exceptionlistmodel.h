#pragma once

#include "cellmodel.h"
#include "exceptionwalk.h"
#include "fieldrow.h"
#include "textlist.h"

#include <QStringList>

#include <memory>

// What the exception page lists: the directory's field rows, the walk of its
// functions and the page's own closing lines (the absence or format notice,
// the part of the array outside the file, the cut list).
struct ExceptionPage {
    FieldRowList* fields = nullptr; // the caller's to delete
    ExceptionWalk walk;
    QStringList trailingRows;
};
ExceptionPage exceptionPage(const PeImage& image);

// The directory's field rows, then one row per function written when it is
// shown, then the closing lines.
class ExceptionList : public TextList {
public:
    ExceptionList(const PeImage* image, const FieldRowList* fields, ExceptionWalk walk, QStringList trailingRows);

    int functionCount() const { return walk.entries.size(); }
    int firstFunctionRow() const { return fields; }
    // Function `i` as a field row (its entry's bytes, value and note); the
    // caller's to delete.
    FieldRow* makeFunctionRow(int i) const;

    int rowCount() const override { return fields + walk.entries.size() + trailingRows.size(); }
    QString text(int row, int column) const override;
    CellTips tips(int row, int column) const override;
    bool editable(int row, int column) const override;

private:
    QString noteOf(const ExceptionWalk::Entry& entry) const;
    QString detailsOf(const ExceptionWalk::Entry& entry) const;

    const int fields;
    const FieldRowList* fieldRows; // the page's, rebuilt with the list
    const ExceptionWalk walk;
    const QStringList trailingRows;
};

class ExceptionListModel : public ListModel {
public:
    ExceptionListModel(const PeImage* image, const FieldRowList* fields, ExceptionWalk walk, QStringList trailingRows);

    int functionCount() const { return functions().functionCount(); }
    int firstFunctionRow() const { return functions().firstFunctionRow(); }

    // The row a press or an edit of function `i` reaches, as a field row.
    FieldRow* functionRow(int i) const;

private:
    const ExceptionList& functions() const { return static_cast<const ExceptionList&>(list()); }

    mutable std::unique_ptr<FieldRow> shownRow;
    mutable int shownFunction = -1;
};
