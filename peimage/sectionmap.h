#pragma once

#include <QVector>
#include <QtGlobal>

class PeImage;

// Which section's raw data each byte of the file belongs to, as runs: the
// hex view colours and names every byte it shows, and looking each one up
// in the section table would cost a pass over the table per byte.
//
// The runs follow the image's own address rule (PeImage::sectionNumberOfFoa):
// a byte belongs to the first section whose [PointerToRawData,
// PointerToRawData + mapped) holds it, mapped being the part of its raw data
// the loader maps (PeImage::mappedRawSize; none for PointerToRawData 0);
// `section` is that section's 1-based number, 0 for the headers and the bytes
// no section holds, raw data past the mapped part included.
struct SectionRun {
    quint64 start = 0;
    quint64 end = 0; // one past the last byte
    int section = 0;
};

class SectionMap {
public:
    SectionMap() = default;
    // The runs of `image`'s file bytes, made in O(n log n) of the sections.
    explicit SectionMap(const PeImage& image);

    // The section number of the byte at `offset` (0 outside every section
    // and past the end of the file).
    int sectionAt(quint64 offset) const;
    // The run holding `offset`, or null past the end of the file.
    const SectionRun* runAt(quint64 offset) const;
    const QVector<SectionRun>& runs() const { return spans; }

private:
    QVector<SectionRun> spans; // in file order, covering [0, file size)
};
