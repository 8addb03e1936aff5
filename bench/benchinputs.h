#pragma once

#include <QByteArray>
#include <QString>

class PeImage;

// Where bench/makeinputs.py wrote the input files (--inputs=DIR, or the
// QV_BENCH_INPUTS environment variable, or the working directory).
void setBenchInputDirectory(const QString& directory);
QString benchInput(const char* name);

// The whole file, read once per benchmark outside the timed region.
QByteArray readBenchInput(const char* name);

// Index of the import descriptor with the most thunks: the DLL whose thunk
// table a user waits for longest.
int largestImportDescriptor(const PeImage& image);

// Drops Qt's debug lines: the pages log a line per rebuild, and a terminal
// would time its own scrolling, not our work.
void silenceDebugOutput();
