#pragma once

#include <QByteArray>
#include <QVector>
#include <QtGlobal>

#include <array>
#include <optional>

// Writes exact synthetic PE images in memory, for the edge cases a real
// linker never produces. Every field has a sane default; a setter overrides
// one field, and the put* calls write raw bytes last, over everything else,
// so a test can break any structure it likes.
//
// Defaults: e_lfanew 0x80, FileAlignment 0x200, SectionAlignment 0x1000,
// 16 data directory entries (all empty), one section ".text" at
// VirtualAddress 0x1000 (VirtualSize 0x200) with 0x200 zero bytes of raw data
// at file offset 0x400, entry point 0x1000. build() then gives a 0x600-byte
// file with SizeOfHeaders 0x200 and SizeOfImage 0x2000.
//
// The image is as long as the furthest header, raw data or file poke,
// except that ends beyond 1 GiB do not grow it: a section placed that far out
// simply lies past the end of the file.
class PeBuilder {
public:
    enum class Format { Pe32, Pe32Plus };

    struct Section {
        QByteArray name; // at most 8 bytes are written, zero-padded
        quint32 virtualAddress = 0;
        quint32 virtualSize = 0;
        quint32 sizeOfRawData = 0;
        quint32 pointerToRawData = 0;
        quint32 characteristics = 0;
        QByteArray data; // written at pointerToRawData, at most sizeOfRawData bytes, rest zero
    };

    static constexpr int directoryCount = 16;
    static constexpr quint32 codeCharacteristics = 0x60000020;
    static constexpr quint32 dataCharacteristics = 0xC0000040;

    // PE32 gives Machine 0x14C and magic 0x10B, PE32+ gives 0x8664 and 0x20B.
    // The format also chooses the optional header layout the builder writes.
    explicit PeBuilder(Format format = Format::Pe32);

    Format format() const { return m_format; }
    bool isPe32Plus() const { return m_format == Format::Pe32Plus; }

    PeBuilder& setLfanew(quint32 offset);
    PeBuilder& setMachine(quint16 machine);
    PeBuilder& setMagic(quint16 magic);
    PeBuilder& setFileCharacteristics(quint16 characteristics);
    PeBuilder& setImageBase(quint64 imageBase);
    PeBuilder& setEntryPoint(quint32 rva);
    PeBuilder& setSectionAlignment(quint32 alignment);
    PeBuilder& setFileAlignment(quint32 alignment);
    PeBuilder& setSubsystem(quint16 subsystem);
    PeBuilder& setDllCharacteristics(quint16 characteristics);
    PeBuilder& setNumberOfRvaAndSizes(quint32 count);
    PeBuilder& setDataDirectory(int index, quint32 virtualAddress, quint32 size);

    // Overrides of values build() otherwise computes.
    PeBuilder& setNumberOfSections(quint16 count);
    PeBuilder& setSizeOfOptionalHeader(quint16 size);
    // Writes the section table at this file offset instead of right after
    // SizeOfOptionalHeader bytes of optional header, where the loader reads it.
    PeBuilder& setSectionTableOffset(qint64 offset);
    PeBuilder& setSizeOfHeaders(quint32 size);
    PeBuilder& setSizeOfImage(quint32 size);
    // Cuts or zero-pads the finished image to exactly this size (at most 1 GiB).
    PeBuilder& setFileSize(qint64 size);

    PeBuilder& clearSections();
    PeBuilder& addSection(const Section& section);
    PeBuilder& addSection(const QByteArray& name, quint32 virtualAddress, quint32 virtualSize, quint32 sizeOfRawData,
                          quint32 pointerToRawData, quint32 characteristics = dataCharacteristics,
                          const QByteArray& data = {});
    int sectionCount() const { return m_sections.size(); }
    Section& section(int index) { return m_sections[index]; }
    const Section& section(int index) const { return m_sections.at(index); }

    // Little-endian writes at file offsets, applied after the headers and the
    // section data in the order they were made. Without setFileSize the image
    // grows to hold them.
    PeBuilder& put8(qint64 offset, quint8 value);
    PeBuilder& put16(qint64 offset, quint16 value);
    PeBuilder& put32(qint64 offset, quint32 value);
    PeBuilder& put64(qint64 offset, quint64 value);
    PeBuilder& putBytes(qint64 offset, const QByteArray& bytes);

    // The same at RVAs, translated through the headers or the raw data of the
    // section table as it stands at build(); an RVA that neither holds is
    // reported with qWarning and not written.
    PeBuilder& putRva16(quint32 rva, quint16 value);
    PeBuilder& putRva32(quint32 rva, quint32 value);
    PeBuilder& putRva64(quint32 rva, quint64 value);
    PeBuilder& putBytesAtRva(quint32 rva, const QByteArray& bytes);

    // Where build() puts things, for tests that poke single fields.
    qint64 fileHeaderOffset() const;
    qint64 optionalHeaderOffset() const;
    qint64 dataDirectoryOffset(int index) const;
    qint64 sectionTableOffset() const;
    qint64 sectionHeaderOffset(int index) const;
    // File offset of an RVA in the headers or in a section's raw data; -1 otherwise.
    qint64 rvaToOffset(quint32 rva) const;

    // The values build() writes.
    quint16 sizeOfOptionalHeader() const;
    quint32 sizeOfHeaders() const;
    quint32 sizeOfImage() const;

    QByteArray build() const;

private:
    struct Poke {
        bool atRva = false;
        qint64 position = 0;
        QByteArray bytes;
    };

    PeBuilder& addPoke(bool atRva, qint64 position, const QByteArray& bytes);
    quint32 writtenDirectoryCount() const;
    qint64 naturalFileSize() const;

    Format m_format;
    quint32 m_lfanew = 0x80;
    quint16 m_machine;
    quint16 m_magic;
    quint16 m_fileCharacteristics;
    quint64 m_imageBase;
    quint32 m_entryPoint = 0x1000;
    quint32 m_sectionAlignment = 0x1000;
    quint32 m_fileAlignment = 0x200;
    quint16 m_subsystem = 3;
    quint16 m_dllCharacteristics = 0;
    quint32 m_numberOfRvaAndSizes = directoryCount;
    std::array<std::array<quint32, 2>, directoryCount> m_directories{};

    std::optional<quint16> m_numberOfSections;
    std::optional<quint16> m_sizeOfOptionalHeader;
    std::optional<qint64> m_sectionTableOffset;
    std::optional<quint32> m_sizeOfHeaders;
    std::optional<quint32> m_sizeOfImage;
    std::optional<qint64> m_fileSize;

    QVector<Section> m_sections;
    QVector<Poke> m_pokes;
};
