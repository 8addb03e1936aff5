#pragma once

#include "fieldrow.h"

#include <QStringList>
#include <QVector>

#include <optional>

class PeImage;
class QAbstractItemModel;

// A list a page shows: its column labels and its rows.
struct ReportTable {
    struct Row {
        QStringList cells;
        qint64 offset = -1; // the file bytes the row stands for; -1 for none
        qint64 size = 0;
    };
    QString title;
    QStringList columns;
    QVector<Row> rows;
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
QVector<ReportRow> reportTreeRows(QAbstractItemModel* model);
