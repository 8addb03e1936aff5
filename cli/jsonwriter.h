#pragma once

#include "report.h"

#include <QJsonObject>

// A page as JSON: {"file", "page", "rows": [...], "tables": [...]}. A row
// has its name, value text and note; a field also its "id", "offset",
// "size" and, where exact, "number"; a line of the page's own is
// {"name", "notice": true}. A table has its "columns" and "rows", each with
// its "cells" and the file bytes it stands for.
QJsonObject reportJson(const Report& report, const QString& file);

// What a file that could not be read gives in place of its page.
QJsonObject errorJson(const QString& file, const QString& page, const QString& error, int exitCode);
