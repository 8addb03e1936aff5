#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

class PeImage;
struct HeaderField;

// What a field's number means where the format gives its bits or values
// names: the machine, the subsystem, the file, DLL and section
// characteristics as named flags ("EXECUTABLE_IMAGE | LARGE_ADDRESS_AWARE",
// "CNT_CODE | MEM_EXECUTE | MEM_READ"; bits without a name as a number),
// and the optional header's CheckSum against the one computed from the
// file. Empty for every other field. The pages show it as the value's tool
// tip; the command line can print it.
QString fieldValueMeaning(const PeImage& image, const HeaderField& field);

// The named flags set in `value`, in bit order, and the unnamed rest as
// "0x%1". Exposed for the tests and other structures' flag words.
QStringList fileCharacteristicsNames(quint16 value);
QStringList dllCharacteristicsNames(quint16 value);
QStringList sectionCharacteristicsNames(quint32 value);
QString machineName(quint16 machine);
QString subsystemName(quint16 subsystem);
