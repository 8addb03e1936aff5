#pragma once

#include "cellmodel.h"
#include "delayimportwalk.h"
#include "fieldrow.h"
#include "textlist.h"

#include <QStringList>
#include <QVector>

class PeImage;

// The delay import page: per descriptor a row named by its DLL
// ("DelayImport[0]" when the name is not in the file) with what stops its
// functions from being read in the note, its eight described fields under it
// (depth 1); then notices for a table cut by the file's end, a cut list, and
// a table that is missing, outside every section or empty.
FieldRowList* delayImportRows(const PeImage& image);
// The same from a walk already made of `image`.
FieldRowList* delayImportRows(const PeImage& image, const DelayImportWalk& walk);

// The functions of one DLL as the table beside the page lists them: a header
// per column (the bound and unload IAT columns only when the descriptor names
// those tables) and per function a row of cells, a null cell where the table
// has none; a last row when the list stopped at its limit.
class DelayImportFunctionList : public TextList {
public:
    DelayImportFunctionList(const PeImage* image, const DelayImportDescriptor& dll);

    int rowCount() const override { return dll.functions.size() + (dll.functionsTruncated ? 1 : 0); }
    QString text(int row, int column) const override;
    CellTips tips(int row, int column) const override;

private:
    const DelayImportDescriptor dll;
    const int digits; // of an address: 8 in a PE32, 16 in a PE32+
};

// The same table with every cell written out.
struct CellTable {
    QStringList headers;
    QVector<QVector<Cell>> rows;
};
CellTable delayImportFunctionTable(const PeImage& image, const DelayImportDescriptor& dll);
// The table of descriptor `dll` (from 0); empty for one the walk lacks.
CellTable delayImportFunctionTable(const PeImage& image, int dll);
