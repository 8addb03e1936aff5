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

// Columns a terminal gives `text`: two for East Asian wide characters.
int displayWidth(const QString& text);
int displayWidth(const QChar* chars, int size);
