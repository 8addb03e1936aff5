/*
 * Builds the row lists of the header pages from a PeImage: the summary, the described header
 * fields, the data directory entries with their Size fields, the section table and the export
 * directory. Each builder allocates a new FieldRowList and new rows that the caller owns. It
 * returns an empty list when the image lacks the structure. Rows backed by file bytes carry a
 * pointer into the image buffer and their width. Rows made only for display have size 0 and no
 * data. Flag fields get their names added to the note, and time stamps and names read from the
 * file are filled into the notes.
 */
#include "headerrows.h"

#include "fieldmeaning.h"
#include "headerfields.h"
#include "listreader.h"
#include "peimage.h"
#include "truncatedrow.h"
#include "valuetext.h"
#include "walklimits.h"

#include <QCoreApplication>

#include <cstddef>

FieldRowList* summaryRows(const PeImage& image)
{
    auto* list = new FieldRowList;
    // The summary needs the buffer, the DOS header and the NT headers. Signature and FileHeader
    // are read through the 32-bit layout for both kinds of image, because they sit at the same
    // place in PE32 and PE32+.
    if (!image.fileBuffer() || !image.dosHeader() || !image.ntHeaders32())
        return list;

    const IMAGE_DOS_HEADER* dos = image.dosHeader();
    const IMAGE_FILE_HEADER& file = image.ntHeaders32()->FileHeader;
    const QString bits = image.is32Bit() ? QCoreApplication::translate("HeaderRows", "(32位)")
                                         : QCoreApplication::translate("HeaderRows", "(64位)");

    quint32 entryPoint = 0;
    quint64 imageBase = 0;
    quint32 sectionAlignment = 0;
    quint32 fileAlignment = 0;
    // The optional header layouts differ (ImageBase is 64-bit in PE32+), so the fields are read
    // through the struct that matches the image.
    if (image.is32Bit()) {
        const IMAGE_OPTIONAL_HEADER32& optional = image.ntHeaders32()->OptionalHeader;
        entryPoint = optional.AddressOfEntryPoint;
        imageBase = optional.ImageBase;
        sectionAlignment = optional.SectionAlignment;
        fileAlignment = optional.FileAlignment;
    } else {
        const IMAGE_OPTIONAL_HEADER64& optional = image.ntHeaders64()->OptionalHeader;
        entryPoint = optional.AddressOfEntryPoint;
        imageBase = optional.ImageBase;
        sectionAlignment = optional.SectionAlignment;
        fileAlignment = optional.FileAlignment;
    }

    const QString hex = QStringLiteral("0x%1");
    // Summary rows have no bytes behind them (size 0, null data), so they cannot write the image;
    // the number is still kept as the row's value.
    auto add = [list](const QString& name, const QString& value, quint64 number) {
        list->append(makeRow(name, value, 0, nullptr, QString(), number));
    };
    add(QCoreApplication::translate("HeaderRows", "文件路径"), image.filePath(), 0);
    add(QCoreApplication::translate("HeaderRows", "文件大小"),
        QCoreApplication::translate("HeaderRows", "%1字节").arg(image.fileSize()), image.fileSize());
    add(QCoreApplication::translate("HeaderRows", "是否PE文件"),
        QCoreApplication::translate("HeaderRows", "0x%1(是)").arg(dos->e_magic, 0, 16), dos->e_magic);
    add(QCoreApplication::translate("HeaderRows", "PE标识"),
        QCoreApplication::translate("HeaderRows", "0x%1(是)").arg(image.ntHeaders32()->Signature, 0, 16),
        image.ntHeaders32()->Signature);
    add(QCoreApplication::translate("HeaderRows", "运行平台"),
        QStringLiteral("0x%1 %2").arg(file.Machine, 0, 16).arg(bits), file.Machine);
    add(QCoreApplication::translate("HeaderRows", "可选PE头大小"),
        QStringLiteral("0x%1 %2").arg(file.SizeOfOptionalHeader, 0, 16).arg(bits), file.SizeOfOptionalHeader);
    // e_lfanew is signed: a negative one is shown with its sign, as on the DOS page.
    const qint32 lfanew = dos->e_lfanew;
    add(QCoreApplication::translate("HeaderRows", "PE头文件的偏移"),
        lfanew < 0 ? QStringLiteral("0x-%1").arg(-qint64(lfanew), 0, 16) : hex.arg(lfanew, 0, 16),
        quint64(qint64(lfanew)));
    add(QCoreApplication::translate("HeaderRows", "区段数目"), hex.arg(file.NumberOfSections, 0, 16),
        file.NumberOfSections);
    add(QCoreApplication::translate("HeaderRows", "创建时间"),
        QStringLiteral("0x%1 (%2)").arg(file.TimeDateStamp, 0, 16).arg(PeImage::formatTimeStamp(file.TimeDateStamp)),
        file.TimeDateStamp);
    add(QCoreApplication::translate("HeaderRows", "入口点EP(RVA)"), hex.arg(entryPoint, 0, 16), entryPoint);
    add(QCoreApplication::translate("HeaderRows", "基地址"), hex.arg(imageBase, 0, 16), imageBase);
    add(QCoreApplication::translate("HeaderRows", "内存对齐"), hex.arg(sectionAlignment, 0, 16), sectionAlignment);
    add(QCoreApplication::translate("HeaderRows", "文件对齐"), hex.arg(fileAlignment, 0, 16), fileAlignment);
    return list;
}

FieldRowList* headerFieldRows(const PeImage& image, const QVector<HeaderField>& fields)
{
    auto* list = new FieldRowList;
    for (const HeaderField& field : fields) {
        FieldRow* row = makeFieldRow(image, field);
        // Both flag fields are 16 bits wide, so the value is narrowed before its set bits are
        // named.
        if (field.id == QLatin1String("File.Characteristics"))
            row->note = noteWithFlagNames(row->note, fileCharacteristicsNames(quint16(row->value)));
        else if (field.id == QLatin1String("Optional.DllCharacteristics"))
            row->note = noteWithFlagNames(row->note, dllCharacteristicsNames(quint16(row->value)));
        list->append(row);
    }
    return list;
}

namespace {

// Where entry `index` points and how large it is, with both bases marked;
// empty for an unused entry.
QString dataDirectoryNote(const PeImage& image, int index, quint32 virtualAddress, quint32 size,
                          const ListReader& reader)
{
    // This test comes before the zero-address test, so any entry past NumberOfRvaAndSizes gets
    // this note even when it is empty.
    if (quint32(index) >= image.numberOfRvaAndSizes())
        return QCoreApplication::translate("HeaderRows", "超出NumberOfRvaAndSizes，加载器不读");
    if (virtualAddress == 0)
        return QString();
    // The certificate table's address is a file offset, every other one an RVA.
    const quint32 offset = index == IMAGE_DIRECTORY_ENTRY_SECURITY ? virtualAddress : reader.rvaToFoa(virtualAddress);
    return QCoreApplication::translate("HeaderRows", "大小: 0x%1 (%2字节)   节: %3")
        .arg(size, 0, 16)
        .arg(size)
        .arg(offset ? reader.sectionNameOfFoa(offset) : QStringLiteral("-"));
}

} // namespace

FieldRowList* dataDirectoryRows(const PeImage& image)
{
    auto* list = new FieldRowList;
    if (!image.dataDirectories())
        return list;
    const ListReader reader(image);
    const QVector<HeaderField> entries = dataDirectoryFields(image);
    for (int i = 0; i < entries.size(); ++i) {
        const HeaderField& entry = entries[i];
        // Each entry row shows only VirtualAddress; the Size that follows it is read here
        // separately, so it can go into the note and into a row of its own.
        const quint32 virtualAddress = quint32(readFieldValue(image, entry));
        // Size follows VirtualAddress in the entry.
        const quint64 sizeOffset =
            entry.offset + offsetof(IMAGE_DATA_DIRECTORY, Size) - offsetof(IMAGE_DATA_DIRECTORY, VirtualAddress);
        const int sizeWidth = int(sizeof(IMAGE_DATA_DIRECTORY::Size));
        const quint8* sizeBytes = image.bytesAt(sizeOffset, quint64(sizeWidth));
        const quint32 size = quint32(readField(sizeBytes, sizeWidth));
        FieldRow* row = makeRow(QString::fromUtf8(entry.name), QString::number(virtualAddress, 16), entry.size,
                                image.bytesAt(entry.offset, quint64(entry.size)),
                                dataDirectoryNote(image, i, virtualAddress, size, reader), virtualAddress);
        row->id = entry.id;
        // Depth 1 hangs the entry under the optional header's DataDirectory row, and its Size row
        // goes one level below.
        row->depth = 1;
        row->valueAlwaysHex = true;
        list->append(row);
        // When the Size bytes fall outside the buffer, the entry row is still listed but gets no
        // Size row.
        if (!sizeBytes)
            continue;
        FieldRow* sizeRow =
            makeRow(QStringLiteral("Size"), fieldValueText(size, sizeWidth), sizeWidth, sizeBytes, QString(), size);
        // For example, entry 3 gets the id "Optional.DataDirectory[3].Size".
        sizeRow->id = QStringLiteral("Optional.DataDirectory[%1].Size").arg(i);
        sizeRow->depth = 2;
        list->append(sizeRow);
    }
    return list;
}

void appendSectionRows(const PeImage& image, int k, FieldRowList* list)
{
    for (const HeaderField& field : sectionHeaderFields(image, k)) {
        // The Characteristics value gets the names of its set section flags added to its note.
        if (field.id.endsWith(QLatin1String(".Characteristics"))) {
            // Made with the section's rows, when the page asks for them.
            FieldRow* row = makeFieldRow(image, field);
            row->note = noteWithFlagNames(row->note, sectionCharacteristicsNames(quint32(row->value)));
            list->append(row);
            continue;
        }
        if (!field.id.endsWith(QLatin1String(".Name"))) {
            list->append(makeFieldRow(image, field));
            continue;
        }
        // The name is text; an 8-character one has no terminator: never
        // read past the field.
        const auto* name = reinterpret_cast<const char*>(image.bytesAt(field.offset, IMAGE_SIZEOF_SHORT_NAME));
        // qstrnlen stops at the first NUL or at 8 bytes, so a name that fills all eight bytes is
        // read whole and never beyond.
        const QString text = QString::fromUtf8(name, int(qstrnlen(name, IMAGE_SIZEOF_SHORT_NAME)));
        // The name is shown in brackets, so ".text" reads "[.text]".
        FieldRow* row =
            makeRow(QString::fromUtf8(field.name), QStringLiteral("[%1]").arg(text), field.size,
                    reinterpret_cast<const quint8*>(name), QCoreApplication::translate("HeaderFields", field.note));
        row->id = field.id;
        list->append(row);
    }
    // Adds sectionRowsPerEntry − sectionFieldRows (that is, 3) blank rows after the section's
    // fields, as a separator.
    for (int blank = sectionFieldRows; blank < sectionRowsPerEntry; ++blank)
        list->append(makeRow(QString(), QString(), 0, nullptr, QString()));
}

int shownSectionCount(const PeImage& image)
{
    // sectionCount() stops where the table would leave the buffer, whatever
    // NumberOfSections claims.
    return image.sectionHeaders() ? qMin(image.sectionCount(), kMaxSectionsShown) : 0;
}

FieldRowList* sectionRows(const PeImage& image)
{
    auto* list = new FieldRowList;
    if (!image.sectionHeaders())
        return list;
    const int count = shownSectionCount(image);
    // The one extra slot is for the notice row.
    list->reserve(count * sectionRowsPerEntry + 1);
    for (int k = 0; k < count; ++k)
        appendSectionRows(image, k, list);
    // The notice is added only when the table holds more sections than are shown.
    if (image.sectionCount() > kMaxSectionsShown)
        list->append(makeNotice(truncatedRowText()));
    return list;
}

FieldRowList* exportDirectoryRows(const PeImage& image)
{
    auto* list = new FieldRowList;
    const IMAGE_EXPORT_DIRECTORY* directory = image.exportDirectory();
    if (!directory)
        return list;
    // The DLL name is read once, before the fields, from the file offset its RVA maps to.
    const QString dllName = QString::fromUtf8(image.stringAt(image.rvaToFoa(directory->Name)));
    for (const HeaderField& field : exportDirectoryFields(image)) {
        FieldRow* row = makeFieldRow(image, field);
        // Two notes hold what the file says: the time and the DLL name.
        if (field.id == QLatin1String("Export.TimeDateStamp"))
            row->note = QStringLiteral("%1 (%2)").arg(row->note, PeImage::formatTimeStamp(directory->TimeDateStamp));
        else if (field.id == QLatin1String("Export.Name"))
            row->note = row->note.arg(dllName);
        list->append(row);
    }
    return list;
}
