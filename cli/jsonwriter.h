#pragma once

#include "pagereport.h"

#include <QByteArray>

#include <cstdio>
#include <functional>

// A page as one line of JSON: {"file", "page", "rows": [...], "tables":
// [...]}. A row has its name, value text and note; a field also its "id",
// "offset", "size" and, where exact, "number"; the fields shown beside a row
// when it is pressed are its "fields", the rows under it its "rows" and its
// lists its "tables"; a line of the page's own is {"name", "notice": true}. A
// table has its "columns" and "rows", each with its "cells" and the file
// bytes it stands for. Written straight into bytes: a list of 65,536
// functions is printed in milliseconds.
QByteArray reportJson(const Report& report, const QString& file);
// The same written to `to` a piece at a time.
void writeReportJson(const Report& report, const QString& file, FILE* to);

// The same for the report `build` fills, each row written as it is made.
void writePageJson(const std::function<void(RowSink&)>& build, const QString& page, const QString& file, FILE* to);

// What a file that could not be read gives in place of its page.
QByteArray errorJson(const QString& file, const QString& page, const QString& error, int exitCode);
