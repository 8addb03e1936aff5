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
    bool notice = false; // a line of the page's own
    QVector<ReportRow> rows;
    QVector<ReportRow> fields; // what the page shows beside the row when it is pressed (a resource's fields)
    QVector<ReportTable> tables;

    // The value as a number where the row is a field and its text writes
    // one exactly in the style's base; none above 2^53, which a JSON reader
    // could not hold.
    std::optional<qint64> number() const;
};

// A page of one file: its rows and its lists.
struct Report {
    QString page; // the command that asked for it ("dos")
    QVector<ReportRow> rows;
    QVector<ReportTable> tables;
};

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
