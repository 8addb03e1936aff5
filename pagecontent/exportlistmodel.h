#pragma once

#include "cellmodel.h"
#include "exportwalk.h"

// The functions of the export walk, one row each: name, address and ordinal
// (a forwarder's target as the address's tool tip, the ordinal in decimal as
// its status tip); a last row says when the walk stopped at its limit. The
// unused ordinals between functions have no row, so a row's place in the
// address table is its function's index, not the row number.
class ExportListModel : public ListModel {
public:
    ExportListModel(const PeImage* image, ExportWalk walk);

    int functionCount() const { return functions.size(); }
    // A function's code: its address, unless it forwards elsewhere.
    bool codeRva(int row, quint32* rva) const;

protected:
    // The row saying the list was cut is the list's own.
    bool editable(const QModelIndex& index) const override { return index.row() < functions.size(); }
    Cell cellAt(int row, int column) const override;
    // A function's row stands for its own address table entry.
    bool rangeOf(const QModelIndex& index, FileRange* range) const override;

private:
    const QVector<ExportedFunction> functions;
    const quint64 functionsOffset;
};
