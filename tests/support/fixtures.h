#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Path of a mingw-built fixture, e.g. fixturePath("hello64.exe").
QString fixturePath(const QString& name);

// Every fixture the build produces (file names, both architectures).
QStringList fixtureNames();

// Folder of the hostile PE corpus.
QString corpusDir();

// Whole file, or an empty array when it cannot be read.
QByteArray readFile(const QString& path);

// Replaces the file; false when it could not be written completely.
bool writeFile(const QString& path, const QByteArray& data);

// Creates the file whose name is exactly the bytes of `path` (which need not
// be UTF-8), holding `bytes`; false when it could not be written completely.
bool writeRawName(const QByteArray& path, const QByteArray& bytes);
