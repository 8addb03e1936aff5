#pragma once

#include "fieldrow.h"

#include <QStringList>
#include <QVector>

#include <memory>
#include <optional>

class PeImage;
class QAbstractItemModel;
class TextList;

// A list a page shows: its column labels and its rows.
struct ReportTable {
    struct Row {
        QStringList cells;
        qint64 offset = -1; // the file bytes the row stands for; -1 for none
        qint64 size = 0;
    };
    // The rows as texts, or a plain-text list read when the rows are asked
    // for: a list of 65,536 rows is printed without ever being held as text.
    class Rows {
    public:
        class const_iterator {
        public:
            const_iterator(const Rows* rows, int at) : rows(rows), at(at) {}
            Row operator*() const { return (*rows)[at]; }
            const_iterator& operator++()
            {
                ++at;
                return *this;
            }
            bool operator!=(const const_iterator& other) const { return at != other.at; }

        private:
            const Rows* rows;
            int at;
        };

        int size() const;
        bool isEmpty() const { return size() == 0; }
        Row operator[](int row) const;
        void append(const Row& row) { stored.append(row); }
        void reserve(int rows) { stored.reserve(rows); }
        const_iterator begin() const { return {this, 0}; }
        const_iterator end() const { return {this, size()}; }

        // The list the rows are read from; null for rows written out.
        const TextList* list() const { return source.get(); }
        void setList(std::shared_ptr<const TextList> list) { source = std::move(list); }

    private:
        QVector<Row> stored;
        std::shared_ptr<const TextList> source;
    };
    QString title;
    QStringList columns;
    Rows rows;
};

// One row of a page as qvpe writes it, with the rows under it and the lists
// that belong to it (a DLL's thunks).
struct ReportRow {
    QString id; // the field's identifier; empty for rows that are no field
    QString name;
    QString value;
    QString note;
    qint64 offset = -1;
    qint32 size = 0;
    bool notice = false;         // a line of the page's own
    bool valueAlwaysHex = false; // the value is written in hexadecimal whatever the style
    QVector<ReportRow> rows;
    QVector<ReportRow> fields; // what the page shows beside the row when it is pressed (a resource's fields)
    QVector<ReportTable> tables;

    // The value as a number where the row is a field and its text writes
    // one exactly in the style's base (or in hexadecimal, for a value
    // always written so); none above 2^53, which a JSON reader could not
    // hold.
    std::optional<qint64> number() const;
};

// A page of one file: its rows and its lists.
struct Report {
    QString page; // the command that asked for it ("dos")
    QVector<ReportRow> rows;
    QVector<ReportTable> tables;
};

// Where a page's builder puts what it makes, a top-level row at a time and
// then the page's lists: qvpe writes each as it comes, so a page of 16,384
// DLLs never holds more than one of them.
class RowSink {
public:
    virtual ~RowSink();
    // False while only the top-level rows' names and values are wanted
    // (measuring their column for aligned text): a builder may then leave
    // out the rows under a row, its fields, its lists, ids and notes.
    virtual bool wantsDetail() const { return true; }
    // False where the rows' ids are not written (text): a builder of many
    // field rows may leave them out.
    virtual bool wantsIds() const { return true; }
    virtual void addRow(ReportRow&& row) = 0;
    // After the last row.
    virtual void addTable(ReportTable&& table) = 0;
};

// The rows and lists appended to a report, for whoever reads the page whole.
class ReportSink : public RowSink {
public:
    explicit ReportSink(Report& report) : report(report) {}
    void addRow(ReportRow&& row) override { report.rows.append(std::move(row)); }
    void addTable(ReportTable&& table) override { report.tables.append(std::move(table)); }

private:
    Report& report;
};

// Each of `rows` given to `sink`.
void addRows(RowSink& sink, QVector<ReportRow>&& rows);

// A field row as a report row: its texts, identifier and file bytes.
ReportRow reportRow(const PeImage& image, const FieldRow& row);
// Whether a field row is one of the blank rows that space a page's groups
// and say nothing.
bool isSpacingRow(const FieldRow& row);
// The rows of a page in pre-order (depth gives the tree) as report rows;
// takes and deletes `rows`.
QVector<ReportRow> reportRows(const PeImage& image, FieldRowList* rows);
// A list model's rows and column labels; a three-column tree model (name,
// value, note) as rows with the rows under them. The model is deleted.
ReportTable reportTable(QAbstractItemModel* model, const QString& title = QString());
// A plain-text list as a table: its labels, and its rows read from it when
// they are printed (the list reads the image then, so it must outlive them).
ReportTable reportTable(std::shared_ptr<const TextList> list, const QString& title = QString());
QVector<ReportRow> reportTreeRows(QAbstractItemModel* model);
// The rows of a flat three-column list (name, value, note) as page rows.
QVector<ReportRow> reportListRows(const TextList& list);
ReportRow reportListRow(const TextList& list, int row);
