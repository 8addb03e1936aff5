#pragma once

#include "filerange.h"
#include "listreader.h"

#include <QString>
#include <QStringList>

#include <memory>

class PeImage;

// What a cell says when it is hovered or selected: made only when a view asks,
// never for printing.
struct CellTips {
    QString statusTip;
    QString toolTip;
};

// A long list as plain text, made from what a walk found: its rows, columns
// and labels, each cell's text made when it is asked for, the bytes of the
// file a row stands for, and the tips and edit flags a view needs. qvpe prints
// it as it is; the window shows it through ListModel. Neither stores a cell:
// a list of 65,536 functions costs its walk.
//
// Cells read the image's buffer as it is when they are asked for; whoever
// holds a list makes sure that buffer is still the one it was made from
// (ListModel shows nothing once it has been replaced).
class TextList {
public:
    // `columns` when there are more columns than labels (the rest are
    // numbered, as an item model numbers them).
    TextList(const PeImage* image, QStringList headers, int columns = -1);
    virtual ~TextList();
    TextList(const TextList&) = delete;
    TextList& operator=(const TextList&) = delete;

    virtual int rowCount() const = 0;
    int columnCount() const { return columns; }
    const QStringList& headers() const { return labels; }
    // The label of `column`: its own, else its number from 1.
    QString header(int column) const;

    // The text of a cell inside the list; null where the list has no cell.
    virtual QString text(int row, int column) const;
    // The same text appended to `out`; false, and nothing appended, where
    // the list has no cell. What printing calls: a list that writes its
    // numbers straight into `out` prints without a string per cell. A list
    // overrides at least one of the two.
    virtual bool appendText(int row, int column, QString& out) const;
    // Columns a terminal gives the cell's text, when the list knows it
    // without writing the text (a number's digits); -1: measure the text.
    // What aligning a printed list asks of every cell before writing it.
    virtual int textWidth(int row, int column) const;
    virtual CellTips tips(int row, int column) const;
    // The bytes of the file `row` stands for; none unless a list says so.
    virtual bool range(int row, FileRange* range) const;
    // Whether a view may type into the cell: yes, unless a list says
    // otherwise. Asked for every row a view measures, so it reads nothing.
    virtual bool editable(int row, int column) const;

    const PeImage* image() const { return source; }

protected:
    // Addresses and names through one reader, made when a cell first needs
    // it: an empty list never sorts the section table.
    ListReader& reader() const;

    const PeImage* const source;

private:
    const QStringList labels;
    const int columns;
    mutable std::unique_ptr<ListReader> listReader;
};

// `value` in lower-case hexadecimal, at least `digits` digits (zero-filled):
// what QString::number(value, 16) and arg(value, digits, 16, '0') write,
// without their formatting machinery, for lists of a hundred thousand cells.
QString hexString(quint64 value, int digits = 0);
void appendHex(QString& out, quint64 value, int digits = 0);
// The same under the display switches of the lists: zero-filled to `digits`
// only while full bytes are shown (the prefix and decimal switches do not
// apply to these lists).
QString listHexString(quint64 value, int digits);
void appendListHex(QString& out, quint64 value, int digits);
// Digits hexString(value, digits) writes.
int hexWidth(quint64 value, int digits = 0);
// Digits listHexString(value, digits) writes.
int listHexWidth(quint64 value, int digits);
// `value` in decimal, as QString::number writes it.
QString decimalString(quint64 value);
void appendDecimal(QString& out, quint64 value);
// The UTF-8 bytes [data, data + size) appended as QString::fromUtf8 reads
// them; ASCII, nearly every name in a file, without a copy.
void appendUtf8(QString& out, const char* data, int size);
