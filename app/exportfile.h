#pragma once

#include <QString>

class QWidget;

// Writing what the user takes out of the window (selected bytes, a list as
// text) to a file of their choosing. Never over the PE file opened: that file
// is the image's alone, whose save keeps the old bytes on a failure and knows
// what is on disk; an export written there would be overwritten or taken for
// a change by another program.
namespace ExportFile {

// Asks for a new file with a save dialog titled `title` that starts in the
// folder of `openedPath`; empty when the user cancels.
QString choose(QWidget* parent, const QString& title, const QString& filter, const QString& openedPath);

// Whether `path` names the file `openedPath` names, through a link or
// another name of it too.
bool isSameFile(const QString& path, const QString& openedPath);

// Writes `size` bytes at `data` to `path` whole or not at all (a file that
// was there keeps its bytes on failure). False with the reason, for the
// user, when `path` is the opened file or the write fails.
bool write(const QString& path, const char* data, qint64 size, const QString& openedPath, QString* reason);

// write() and a message box saying why it failed.
bool writeOrSay(QWidget* parent, const QString& path, const char* data, qint64 size, const QString& openedPath);

} // namespace ExportFile
