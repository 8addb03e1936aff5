/*
 * Loads crafted bytes as a PeImage and reads the edited buffer back, reads and writes
 * little-endian fields at byte offsets, names the header field offsets the edit tests patch or
 * check, and gives a macro that fails a test with every problem checkLayout reports. A test builds
 * bytes, loads them with imageOf, edits the image, then takes bytesOf and checks it with the
 * readers and QV_VERIFY_LAYOUT.
 */
#pragma once

// Small helpers shared by the tests of the structural edits.

#include "layoutcheck.h"
#include "peimage.h"

#include <QByteArray>
#include <QtEndian>
#include <QtTest>

#include <memory>

using ImagePtr = std::unique_ptr<PeImage>;

inline ImagePtr imageOf(const QByteArray& bytes)
{
    // Every test image gets the same file name; callers check fileBuffer() themselves before using
    // the image.
    return ImagePtr(PeImage::fromBytes(bytes, QStringLiteral("edit.exe")));
}

inline QByteArray bytesOf(const PeImage& image)
{
    // Copies the image's current buffer, so later edits leave the returned array unchanged;
    // fileSize is narrowed to int for the QByteArray constructor.
    return QByteArray(reinterpret_cast<const char*>(image.fileBuffer()), int(image.fileSize()));
}

inline quint16 u16At(const QByteArray& bytes, qint64 offset)
{
    // There is no bounds check here or in the two readers below: offset plus the field width must
    // lie inside bytes.
    return qFromLittleEndian<quint16>(bytes.constData() + offset);
}

inline quint32 u32At(const QByteArray& bytes, qint64 offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

inline quint64 u64At(const QByteArray& bytes, qint64 offset)
{
    return qFromLittleEndian<quint64>(bytes.constData() + offset);
}

inline QByteArray le16(quint16 value)
{
    // Zero-filled first so qToLittleEndian writes into a buffer of exactly the field width;
    // le16(0x1234) gives the bytes 34 12.
    QByteArray bytes(2, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

inline QByteArray le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// Offsets inside a section header and the optional header, the same in both layouts.
enum SectionField : int {
    // VirtualSize follows the 8-byte Name, and each later field adds the width of the one before:
    // VirtualAddress 12, SizeOfRawData 16, PointerToRawData 20.
    VirtualSizeField = 8,
    VirtualAddressField = 12,
    SizeOfRawDataField = 16,
    PointerToRawDataField = 20,
    PointerToRelocationsField = 24,
    CharacteristicsField = 36,
};
// Counted from the first byte of the optional header, not from the start of the file.
constexpr int kSizeOfImageField = 56;
constexpr int kSizeOfHeadersField = 60;

// The do/while(false) makes the macro one statement after an if; all problems are joined with "; "
// so a single failure message shows every one.
#define QV_VERIFY_LAYOUT(bytes)                                                                                        \
    do {                                                                                                               \
        const QStringList layoutProblems = checkLayout(bytes);                                                         \
        QVERIFY2(layoutProblems.isEmpty(), qPrintable(layoutProblems.join(QStringLiteral("; "))));                     \
    } while (false)
