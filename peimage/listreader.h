#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <memory>

class PeImage;

// Where each section's bytes lie, in memory and in the file, for the section
// table as it stood when the index was built: PeImage's address rules (the
// mapped part of each section's raw data, first matching section in table
// order, none without raw data, 0 for an address in no section) in
// O(log sections) each. An image builds one per state of its headers and
// every list read from that state shares it (PeImage::sectionIndex()): a
// page of 4,096 relocation blocks, each block a list, sorts 65,535 sections
// once, not once per block. It holds no pointer into the buffer, so a list
// may keep it after the image has moved on.
class SectionIndex {
public:
    explicit SectionIndex(const PeImage& image);

    quint32 rvaToFoa(quint32 rva) const;
    quint32 foaToRva(quint32 foa) const;
    quint32 sectionNumberOfFoa(quint32 foa) const;

    // How many indexes this process has built: what a test counts to see
    // that lists share them.
    static quint64 builds();

private:
    // Where each section starts and ends in one address space (memory or
    // file), in 64 bits so that no end wraps.
    struct Range {
        quint64 start;
        quint64 end;
    };
    // The address space cut into runs at every start and end: run k covers
    // [starts[k], starts[k + 1]) and lies in section owners[k] (a table
    // index, the lowest that covers it) or in none (-1).
    struct Runs {
        QVector<quint64> starts;
        QVector<int> owners;
        void build(const QVector<Range>& ranges);
        int owner(quint32 address) const;
    };

    QVector<quint32> virtualAddresses;
    QVector<quint32> rawPointers;
    Runs inMemory;
    Runs inFile;
};

// Reads the addresses and names of one long list: a page's rows, an edit's
// pass over a table. A hostile file can pair a list of a million entries with
// 65,535 sections and with names each as long as a string read allows; read
// one by one through PeImage, that is a product of two table sizes in time
// and in memory.
//
// Translations go through the image's section index for the section table as
// it stood when the reader was made (see SectionIndex), shared with every
// other list made from the same headers. Names are the list's own: longer
// than kMaxNameLength bytes they are cut and end in "…"; once this list has
// taken kListNameBytes, every further name is cut at kCutNameLength bytes.
// No real list comes near either, and a page of hostile names stays small and
// quick to lay out.
class ListReader {
public:
    explicit ListReader(const PeImage& image);

    quint32 rvaToFoa(quint32 rva) const { return sections->rvaToFoa(rva); }
    quint32 foaToRva(quint32 foa) const { return sections->foaToRva(foa); }
    quint32 sectionNumberOfFoa(quint32 foa) const { return sections->sectionNumberOfFoa(foa); }
    // The name of the section holding file offset `foa`, "-" for none.
    QString sectionNameOfFoa(quint32 foa) const;

    // The NUL-terminated string at `offset`, as PeImage::stringAt reads it,
    // cut as said above; `maxLength` in place of kMaxNameLength.
    QByteArray nameAt(quint64 offset, int maxLength = kMaxNameLength);

    // Where the name nameAt would return lies, taking the same share of the
    // list's text, without copying it: a list that shows its names when they
    // are scrolled to measures them all in order once, and each name then
    // reads the same as if the whole list had been read.
    struct NameSpan {
        quint32 length = 0; // bytes of the file's name shown
        bool cut = false;   // shown with "…" after them
    };
    NameSpan nameSpanAt(quint64 offset, int maxLength = kMaxNameLength);
    // The name a span measured at `offset`.
    QByteArray nameOf(quint64 offset, NameSpan span) const;

    static constexpr int kMaxNameLength = 4096;
    // DLL names: the loader opens a module by a path of at most MAX_PATH (260)
    // characters. The import page sizes its first column to them.
    static constexpr int kMaxModuleNameLength = 260;
    static constexpr qint64 kListNameBytes = 16 << 20;
    static constexpr int kCutNameLength = 256;

private:
    const PeImage& image;
    std::shared_ptr<const SectionIndex> sections;
    qint64 nameBytes = 0;
};
