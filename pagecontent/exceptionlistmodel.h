#pragma once

#include "cellmodel.h"
#include "exceptionwalk.h"
#include "fieldrow.h"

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
class ExceptionListModel : public CellModel {
public:
    ExceptionListModel(const PeImage* image, const FieldRowList* fields, ExceptionWalk walk, QStringList trailingRows);

    int functionCount() const { return walk.entries.size(); }
    int firstFunctionRow() const { return fields; }

    // The row a press or an edit of function `i` reaches, as a field row.
    FieldRow* functionRow(int i) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;

protected:
    bool editable(const QModelIndex& index) const override;
    Cell cell(const QModelIndex& index) const override;

private:
    QString noteOf(const ExceptionWalk::Entry& entry) const;
    QString detailsOf(const ExceptionWalk::Entry& entry) const;

    const int fields;
    const FieldRowList* fieldRows; // the page's, rebuilt with the model
    const ExceptionWalk walk;
    const QStringList trailingRows;
    mutable std::unique_ptr<FieldRow> shownRow;
    mutable int shownFunction = -1;
};
