#pragma once

#include "cellmodel.h"
#include "exportwalk.h"
#include "textlist.h"

// The functions of the export walk, one row each: name, address and ordinal
// (a forwarder's target as the address's tool tip, the ordinal in decimal as
// its status tip); a last row says when the walk stopped at its limit. The
// unused ordinals between functions have no row, so a row's place in the
// address table is its function's index, not the row number.
class ExportList : public TextList {
public:
    ExportList(const PeImage* image, ExportWalk walk);

    int functionCount() const { return functions.size(); }
    // A function's code: its address, unless it forwards elsewhere.
    bool codeRva(int row, quint32* rva) const;

    int rowCount() const override { return functions.size() + (truncated ? 1 : 0); }
    bool appendText(int row, int column, QString& out) const override;
    CellTips tips(int row, int column) const override;
    // A function's row stands for its own address table entry.
    bool range(int row, FileRange* range) const override;
    // The row saying the list was cut is the list's own.
    bool editable(int row, int column) const override
    {
        Q_UNUSED(column);
        return row < functions.size();
    }

private:
    const QVector<ExportedFunction> functions;
    const quint64 functionsOffset;
    const bool truncated;
};

// The export list in the window.
class ExportListModel : public ListModel {
public:
    ExportListModel(const PeImage* image, ExportWalk walk);

    int functionCount() const { return functions().functionCount(); }
    bool codeRva(int row, quint32* rva) const { return functions().codeRva(row, rva); }

private:
    const ExportList& functions() const { return static_cast<const ExportList&>(list()); }
};
