#pragma once

#include "pagereport.h"

#include <functional>

class QTextStream;

// A page as aligned text: name, value and note in columns as wide as their
// widest cell (a Chinese character counts two), the rows under a row and its
// lists indented below it.
QString reportText(const Report& report);
// The same written to `out` a piece at a time, so a list of 65,536 rows is
// never held whole as text.
void writeReportText(const Report& report, QTextStream& out);

// A page's builder, run with the sink it is to fill.
using PageBuild = std::function<void(RowSink&)>;
// The same text as writeReportText gives for the report `build` fills,
// written as the rows are made: the builder runs twice (the top-level
// columns are measured first) and no more than one top-level row is held.
void writePageText(const PageBuild& build, QTextStream& out);

// Columns a terminal gives `text`: two for East Asian wide characters.
int displayWidth(const QString& text);
int displayWidth(const QChar* chars, int size);
