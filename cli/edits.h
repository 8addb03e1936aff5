#pragma once

#include "options.h"

#include <QTextStream>

// Runs edit command `options.command` on `options.files[0]`: opens the file,
// makes the edit through the image's own operations (all or nothing, the
// reason on refusal), and writes the result to `options.output`, or over the
// input with --in-place as the window saves. Reports go to `out` and `err`;
// the result is an ExitCode.
int runEdit(const Options& options, QTextStream& out, QTextStream& err);
