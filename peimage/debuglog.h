#pragma once

#include <QLoggingCategory>

// The program's own debug lines, in the category "quorvane". Off unless
// QT_LOGGING_RULES (or a filter rule) says "quorvane.debug=true", so neither
// the window nor qvpe writes them to stderr in normal use.
Q_DECLARE_LOGGING_CATEGORY(qvDebug)
