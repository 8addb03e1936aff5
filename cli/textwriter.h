#pragma once

#include "pagereport.h"

// A page as aligned text: name, value and note in columns as wide as their
// widest cell (a Chinese character counts two), the rows under a row and its
// lists indented below it.
QString reportText(const Report& report);

// Columns a terminal gives `text`: two for East Asian wide characters.
int displayWidth(const QString& text);
