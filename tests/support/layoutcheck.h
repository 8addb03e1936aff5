#pragma once

#include <QByteArray>
#include <QStringList>

// Layout checker in the manner of LIEF's: reads the raw bytes on its own,
// independent of the project's parser, and returns one message per violated
// rule (empty when the image is well laid out):
// - the DOS header, e_lfanew, the PE signature, the file header, the optional
//   header and the section table lie inside the file; the magic is PE32 or
//   PE32+ and agrees with an i386 or x64 Machine; the data directory fits in
//   SizeOfOptionalHeader;
// - FileAlignment and SectionAlignment are non-zero powers of two, and
//   SectionAlignment is not below FileAlignment;
// - the section table ends within SizeOfHeaders, which is a multiple of
//   FileAlignment and lies inside the file;
// - each section's raw data lies inside the file, after the headers, in
//   ascending order without overlap, with PointerToRawData and SizeOfRawData
//   multiples of FileAlignment where non-zero;
// - VirtualAddress is a multiple of SectionAlignment, the first section starts
//   after the headers, each next one right where the previous one ends
//   (aligned), and SizeOfImage is the aligned end of the last section;
// - each non-empty data directory lies inside one section's mapped range,
//   except the certificate table (a file offset, so it must lie inside the file)
//   and a bound import table, which linkers place in the headers.
// When a structure cannot be read at all, the rules that depend on it are skipped.
QStringList checkLayout(const QByteArray& image);
