#pragma once

#include <QString>

class QUrl;

// Makes UTF-8 the encoding in which Qt hands file names to the C library and
// reads the program's arguments, whatever the process locale says: under
// LANG=C a Chinese file name would otherwise not reach open() intact. Bytes
// that are not UTF-8 are kept as they are, so every name the file system has
// opens (see useLosslessFileNames). Call once at start-up, before the
// arguments are read.
void useUtf8FileNames();

// The local file a dropped URL names, byte for byte: QUrl::toLocalFile()
// decodes the percent-encoded path as UTF-8 and turns any other byte into
// U+FFFD, a name no file has. Empty when the URL is no local file.
QString localFilePath(const QUrl& url);
