/*
 * Qt Test checks for the PE header views (summary, DOS header, file header, optional header and
 * section table). Each view is built over fixture files or images made by PeBuilder, and the tests
 * compare its rows, notes, value text, editability, press labels and writes against the raw bytes
 * and against the Python pefile parser. Loaded holds the original bytes, a PeImage made from them
 * and a status label. Its view() connects a view to the image and label, rebuilds it and resets
 * the label, so each later label text comes from the action under test. The offset helpers find
 * header fields in the bytes without going through the views, and pefileFields gives a second,
 * independent reading. The display switches are static on TreeView, so init and cleanup reset them
 * around each test function.
 */
#include "dosview.h"
#include "fileheadview.h"
#include "optionheadview.h"
#include "peimage.h"
#include "peinfoview.h"
#include "sectionheadview.h"

#include "fixtures.h"
#include "pebuilder.h"

#include <QDateTime>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QStandardItemModel>
#include <QtEndian>
#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Selects the view makeView builds; the data-driven tests store it as an int column and cast it
// back with Page(page).
enum class Page { Info, Dos, File, Option, Section };

// Label texts the views produce: stale after the image's buffer is replaced under built rows,
// notHex for input such as "12g4", "x" or an empty string, tooWide for a value that does not fit
// the field, and saved after a write succeeds.
const QString stale = QStringLiteral("数据已失效，请刷新后再试");
const QString notHex = QStringLiteral("不是16进制");
const QString tooWide = QStringLiteral("超出范围 概不保存");
const QString saved = QStringLiteral("保存成功");
// What the status label holds before an action, to see whether it changed.
const QString untouched = QStringLiteral("-");

// Returns a fresh, unconnected view owned by the caller; Loaded::view then attaches the image and
// rebuilds it.
std::unique_ptr<TreeView> makeView(Page page)
{
    switch (page) {
    case Page::Info:
        return std::make_unique<PeInfoView>();
    case Page::Dos:
        return std::make_unique<DosView>();
    case Page::File:
        return std::make_unique<FileHeadView>();
    case Page::Option:
        return std::make_unique<OptionHeadView>();
    case Page::Section:
        return std::make_unique<SectionHeadView>();
    }
    // Reached only for a value outside the five enumerators; Loaded::view dereferences the result
    // without a check.
    return nullptr;
}

// Copies size bytes (clamped to 8) into the low-addressed bytes of a zeroed quint64, so on a
// little-endian host bytes 4c 01 read as 0x14c. No bounds check: offset + size must lie within
// bytes.
quint64 readLe(const QByteArray& bytes, qint64 offset, int size)
{
    quint64 value = 0;
    std::memcpy(&value, bytes.constData() + offset, size_t(qMin(size, 8)));
    return value;
}

qint64 lfanewOf(const QByteArray& bytes)
{
    // e_lfanew, the 4-byte file offset of the "PE\0\0" signature, sits at 0x3c in the DOS header.
    return qint64(readLe(bytes, 0x3c, 4));
}
qint64 optionalHeaderOffsetOf(const QByteArray& bytes)
{
    // The 4-byte signature plus the 20-byte file header, so an e_lfanew of 0x80 puts the optional
    // header at 0x98.
    return lfanewOf(bytes) + 24;
}
bool isPe32(const QByteArray& bytes)
{
    // Classifies by the file header's Machine field (0x14c) and not by the optional header's
    // Magic, which is why magicDecidesLayout writes its expected rows out literally.
    return readLe(bytes, lfanewOf(bytes) + 4, 2) == 0x14c;
}
qint64 dataDirectoryOffsetOf(const QByteArray& bytes)
{
    // The data directory array follows 96 bytes of PE32 optional header fields or 112 bytes of
    // PE32+ fields, matching the DataDirectory offsets in optionalFields.
    return optionalHeaderOffsetOf(bytes) + (isPe32(bytes) ? 96 : 112);
}
qint64 sectionHeaderOffsetOf(const QByteArray& bytes, int index)
{
    // The section table starts SizeOfOptionalHeader (the 2-byte field at e_lfanew + 20) bytes past
    // the optional header, with 40 bytes per header. Example: e_lfanew 0x80 and
    // SizeOfOptionalHeader 0xf0 give 0x98 + 0xf0 = 0x188 for index 0 and 0x1b0 for index 1.
    return optionalHeaderOffsetOf(bytes) + qint64(readLe(bytes, lfanewOf(bytes) + 20, 2)) + 40 * index;
}

// TreeView's own `model` member hides the item view's accessor.
QAbstractItemModel* modelOf(TreeView& view)
{
    // The qualified call bypasses name hiding and reaches the model the view actually displays.
    return view.QAbstractItemView::model();
}

QString hex(quint64 value)
{
    // Lowercase hexadecimal with no prefix or padding, e.g. 0x14c gives "14c"; this is the form
    // the views use with all switches off.
    return QString::number(value, 16);
}

// Header fields as Debian's pefile reads them: "dos.e_lfanew", "file.Machine",
// "opt.ImageBase", "dir.1" (VirtualAddress), "dir.1.Size", "dir.1.section"
// (the name of the section pefile finds the entry in, "-" for none),
// "sec.0.Characteristics", "sec.0.Name", "sec.0.offset", and the names pefile
// gives the set flags, in bit order without pefile's prefix (a section's
// alignment last): "flags.file.Characteristics",
// "flags.opt.DllCharacteristics", "flags.sec.0.Characteristics". Numbers come
// as hexadecimal strings so that 64-bit values survive JSON.
QJsonObject pefileFields(const QString& path)
{
    // Lives for the whole process and is keyed by path, so each fixture starts Python once. An
    // empty result from a failed run is cached too, and checkFieldRows then fails on it.
    static QHash<QString, QJsonObject> cache;
    if (cache.contains(path))
        return cache.value(path);
    // fast_load parses only the headers. put records every integer field of a structure under its
    // prefix. The section lookup skips entry 4 because that entry's address is a file offset.
    // flag_names keeps the first name the table gives each single-bit value and joins the set ones
    // in ascending bit order; a section's alignment bits are masked out and named last.
    static const char script[] = R"(
import json, sys, pefile
pe = pefile.PE(sys.argv[1], fast_load=True)
out = {}
def put(prefix, structure):
    for name in structure.__keys__:
        for field in name:
            value = getattr(structure, field)
            if isinstance(value, int):
                out[prefix + field] = "%x" % value
put("dos.", pe.DOS_HEADER)
put("file.", pe.FILE_HEADER)
put("opt.", pe.OPTIONAL_HEADER)
for i, entry in enumerate(pe.OPTIONAL_HEADER.DATA_DIRECTORY):
    out["dir.%d" % i] = "%x" % entry.VirtualAddress
    out["dir.%d.Size" % i] = "%x" % entry.Size
    section = pe.get_section_by_rva(entry.VirtualAddress) if entry.VirtualAddress and i != 4 else None
    out["dir.%d.section" % i] = section.Name.split(b"\0")[0].decode("latin-1") if section else "-"
def flag_names(value, table, prefix):
    named = {}
    for name, bit in table:
        if name.startswith(prefix) and bit and bit & (bit - 1) == 0:
            named.setdefault(bit, name[len(prefix):])
    return " | ".join(named[bit] for bit in sorted(named) if value & bit)
out["flags.file.Characteristics"] = flag_names(pe.FILE_HEADER.Characteristics, pefile.image_characteristics, "IMAGE_FILE_")
out["flags.opt.DllCharacteristics"] = flag_names(pe.OPTIONAL_HEADER.DllCharacteristics, pefile.dll_characteristics,
                                                 "IMAGE_DLLCHARACTERISTICS_")
for i, section in enumerate(pe.sections):
    put("sec.%d." % i, section)
    out["sec.%d.Name" % i] = section.Name.split(b"\0")[0].decode("latin-1")
    out["sec.%d.offset" % i] = "%x" % section.get_file_offset()
    align = section.Characteristics & 0x00F00000
    names = [flag_names(section.Characteristics & ~0x00F00000, pefile.section_characteristics, "IMAGE_SCN_")]
    names += [name[len("IMAGE_SCN_"):] for name, bit in pefile.section_characteristics
              if align and bit == align and name.startswith("IMAGE_SCN_ALIGN_")]
    out["flags.sec.%d.Characteristics" % i] = " | ".join(name for name in names if name)
print(json.dumps(out))
)";
    QProcess python;
    // The script goes in through -c and the image path becomes sys.argv[1].
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    // -1 waits with no timeout, so a hung interpreter stalls the test.
    python.waitForFinished(-1);
    // Output that is missing or not a JSON object parses to an empty object.
    const QJsonObject fields = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    cache.insert(path, fields);
    return fields;
}

// One image with the bytes it was made from and a status label.
struct Loaded {
    // The untouched original, against which current() is compared after edits.
    QByteArray bytes;
    // Built from a copy of the same bytes; its buffer is what edits change.
    std::unique_ptr<PeImage> image;
    // Target for the status texts and press labels of every view except the summary.
    QLabel label;
    // The fixture's full path, or the name given for a crafted image; the summary's first row
    // shows it and pefileFields keys on it.
    QString path;

    // Reads the named fixture and delegates, so bytes and image start from identical contents.
    explicit Loaded(const QString& fixture) : Loaded(readFile(fixturePath(fixture)), fixturePath(fixture)) {}
    Loaded(const QByteArray& raw, const QString& filePath)
        : bytes(raw), image(PeImage::fromBytes(raw, filePath)), path(filePath)
    {
    }
    // Fails when the file could not be read or the image could not be made or has no buffer; tests
    // check this before touching views.
    bool ok() const { return !bytes.isEmpty() && image && image->fileBuffer(); }
    QByteArray current() const
    {
        // Copies the image's live buffer, so comparisons see every byte an edit wrote.
        return QByteArray(reinterpret_cast<const char*>(image->fileBuffer()), int(image->fileSize()));
    }
    std::unique_ptr<TreeView> view(Page page)
    {
        std::unique_ptr<TreeView> result = makeView(page);
        // The summary gets no label, so its presses and edits leave the label as it was, which
        // pressLabels and the "summary value" edit rely on.
        result->setImage(image.get(), page == Page::Info ? nullptr : &label);
        // Rows are only filled by rebuild, which also reads the static display switches at that
        // moment.
        result->rebuild();
        // Cleared after the rebuild so that any later label text is the result of the action under
        // test.
        label.setText(untouched);
        return result;
    }
};

// One expected row of a header view: shown name, byte size, note text and the pefile field to
// compare the value with.
struct Expected {
    QString name;
    // Added to the base given to checkFieldRows to get the absolute file offset used for reading
    // bytes and for the press label.
    qint64 offset; // from the structure's start
    // The size the press label reports; values over 8 bytes are shown and compared as their first
    // 4 bytes.
    int size;
    QString note;
    QString oracleKey; // pefile field, empty when pefile has none to compare
};

QString labelText(int size, qint64 offset, int row)
{
    // Size in decimal, absolute offset in bare hex, row in decimal: e_lfanew (4 bytes at 60, row
    // 18) gives "4字节   偏移: 3c   18行".
    return QStringLiteral("%1字节   偏移: %2   %3行").arg(size).arg(offset, 0, 16).arg(row);
}

// Every texts of a model, children included, in a fixed order.
QStringList allTexts(const QAbstractItemModel* model, const QModelIndex& parent = QModelIndex())
{
    // Depth first: each row's cells, then everything under that row, so two lists from the same
    // tree match entry for entry.
    QStringList texts;
    for (int row = 0; row < model->rowCount(parent); ++row) {
        for (int column = 0; column < model->columnCount(parent); ++column)
            texts << model->index(row, column, parent).data().toString();
        texts << allTexts(model, model->index(row, 0, parent));
    }
    return texts;
}

// Checks the given top-level rows of a header view against the file: names,
// notes (cell and status tip), value text from the bytes and from pefile, the
// label a press shows, and which cells are editable.
void checkFieldRows(Loaded& loaded, TreeView& view, qint64 base, const QVector<Expected>& expected, int firstRow,
                    const QString& oraclePrefix)
{
    // The fixture must have been read by pefile; crafted images never reach this function.
    const QJsonObject oracle = pefileFields(loaded.path);
    QVERIFY2(!oracle.isEmpty(), "pefile gave no answer");
    const QAbstractItemModel* model = modelOf(view);
    // Name, value and note columns.
    QCOMPARE(model->columnCount(), 3);
    for (int i = 0; i < expected.size(); ++i) {
        const Expected& field = expected.at(i);
        const int row = firstRow + i;
        const QModelIndex name = model->index(row, 0);
        QCOMPARE(name.data().toString(), field.name);
        // A flag field's note goes on with the names of its set flags.
        QString note = field.note;
        // Flag names are stored under "flags." plus the prefixed key, e.g.
        // "flags.file.Characteristics" or "flags.sec.0.Characteristics"; other fields have no such
        // key.
        const QString flagsKey = QStringLiteral("flags.") + oraclePrefix + field.oracleKey;
        // A note ending in a space gets "[" directly, any other gets " [": the file
        // Characteristics note " " becomes " [EXECUTABLE_IMAGE | …]". With no flag set the note
        // stays as it is.
        if (oracle.contains(flagsKey) && !oracle.value(flagsKey).toString().isEmpty())
            note += (note.endsWith(QLatin1Char(' ')) ? QStringLiteral("[") : QStringLiteral(" [")) +
                    oracle.value(flagsKey).toString() + QLatin1Char(']');
        // The name cell's status tip and the note cell carry the same text.
        QCOMPARE(name.data(Qt::StatusTipRole).toString(), note);
        QCOMPARE(model->index(row, 2).data().toString(), note);
        // Only the value column can be edited.
        QVERIFY(!(name.flags() & Qt::ItemIsEditable));
        QVERIFY(model->index(row, 1).flags() & Qt::ItemIsEditable);

        // Fields wider than 8 bytes (the 128-byte DataDirectory row) show only their first four
        // bytes.
        const int shownSize = field.size > 8 ? 4 : field.size;
        const quint64 fromBytes = readLe(loaded.bytes, base + field.offset, shownSize);
        const QString value = model->index(row, 1).data().toString();
        // The switches are off, so the text is bare lowercase hex of the raw bytes.
        QCOMPARE(value, hex(fromBytes));
        // e_res, e_res2 and DataDirectory have no pefile key and are checked against the bytes
        // alone.
        if (!field.oracleKey.isEmpty()) {
            const QString key = oraclePrefix + field.oracleKey;
            QVERIFY2(oracle.contains(key), qPrintable(key));
            QCOMPARE(value, oracle.value(key).toString());
        }

        // Simulates a click; the label must give the field's full size (128 for DataDirectory),
        // its absolute offset and its row.
        emit view.pressed(name);
        QCOMPARE(loaded.label.text(), labelText(field.size, base + field.offset, row));
    }
}

const QVector<Expected>& dosFields()
{
    // The reserved arrays e_res and e_res2 appear as one row each with size 2 at their first word.
    // e_oemid at 36 (0x24) and e_lfanew at 60 (0x3c) are the offsets pressLabels checks.
    static const QVector<Expected> fields = {
        {"e_magic", 0, 2, "MZ标记 用于判断是否为可执行文件.", "e_magic"},
        {"e_cblp", 2, 2, " ", "e_cblp"},
        {"e_cp", 4, 2, "  ", "e_cp"},
        {"e_crlc", 6, 2, " ", "e_crlc"},
        {"e_cparhdr", 8, 2, " ", "e_cparhdr"},
        {"e_minalloc", 10, 2, " ", "e_minalloc"},
        {"e_maxalloc", 12, 2, " ", "e_maxalloc"},
        {"e_ss", 14, 2, " ", "e_ss"},
        {"e_sp", 16, 2, " ", "e_sp"},
        {"e_csum", 18, 2, " ", "e_csum"},
        {"e_ip", 20, 2, " ", "e_ip"},
        {"e_cs", 22, 2, " ", "e_cs"},
        {"e_lfarlc", 24, 2, " ", "e_lfarlc"},
        {"e_ovno", 26, 2, " ", "e_ovno"},
        {"e_res", 28, 2, " ", ""},
        {"e_oemid", 36, 2, " ", "e_oemid"},
        {"e_oeminfo", 38, 2, " ", "e_oeminfo"},
        {"e_res2", 40, 2, " ", ""},
        {"e_lfanew", 60, 4, "PE头相对于文件的偏移 ", "e_lfanew"},
    };
    // Nineteen rows in file order; dosRows expects exactly this count.
    return fields;
}

const QVector<Expected>& fileFields()
{
    // Offsets are relative to the file header, which starts right after the 4-byte signature at
    // e_lfanew + 4.
    static const QVector<Expected> fields = {
        {"Machine", 0, 2, "程序运行的CPU型号", "Machine"},
        {"NumberOfSections", 2, 2, "文件中存在的节的总数", "NumberOfSections"},
        {"TimeDateStamp", 4, 4, "文件的创建时间", "TimeDateStamp"},
        {"PointerToSymbolTable", 8, 4, " ", "PointerToSymbolTable"},
        {"NumberOfSymbols", 12, 4, " ", "NumberOfSymbols"},
        {"SizeOfOptionalHeader", 16, 2, "可选PE头的大小 ", "SizeOfOptionalHeader"},
        {"Characteristics", 18, 2, " ", "Characteristics"},
    };
    return fields;
}

QVector<Expected> optionalFields(bool pe32)
{
    // Holds both layouts in one row; offset64 of -1 marks a field that PE32+ lacks.
    struct Both {
        const char* name;
        int offset32, size32, offset64, size64;
        const char* note;
    };
    // BaseOfData exists only in PE32, so ImageBase is row 9 and DataDirectory row 30 in PE32, and
    // rows 8 and 29 in PE32+, the indices the other tests use. In PE32+ the ImageBase and the four
    // stack and heap sizes widen to 8 bytes.
    static const Both table[] = {
        {"Magic*", 0, 2, 0, 2, "32位10B, 64位20B"},
        {"MajorLinkerVersion", 2, 1, 2, 1, ""},
        {"MinorLinkerVersion", 3, 1, 3, 1, ""},
        {"SizeOfCode*", 4, 4, 4, 4, "所有代码节的总和 文件对其后的大小"},
        {"SizeOfInitializedData*", 8, 4, 8, 4, "包含所有已经初始化数据的节的总大小 文件对齐后的大小"},
        {"SizeOfUninitializedData*", 12, 4, 12, 4, "包含未初始化数据的节的总大小 文件对齐后的大小"},
        {"AddressOfEntryPoint*", 16, 4, 16, 4, "程序入口 (相对于imageBase地址的偏移)"},
        {"BaseOfCode*", 20, 4, 20, 4, "代码开始的基址 "},
        {"BaseOfData*", 24, 4, -1, 0, "数据开始的基址"},
        {"ImageBase*", 28, 4, 24, 8, "内存镜像基址"},
        {"SectionAlignment*", 32, 4, 32, 4, "内存对齐"},
        {"FileAlignment*", 36, 4, 36, 4, "文件对齐"},
        {"MajorOperatingSystemVersion", 40, 2, 40, 2, "标识操作系统的版本号 主版本号"},
        {"MinorOperatingSystemVersion", 42, 2, 42, 2, "标识操作系统的版本号 次版本号"},
        {"MajorImageVersion", 44, 2, 44, 2, "PE文件自身的版本号"},
        {"MinorImageVersion", 46, 2, 46, 2, "PE文件自身的版本号"},
        {"MajorSubsystemVersion", 48, 2, 48, 2, "运行所需要的子系统版本号"},
        {"MinorSubsystemVersion", 50, 2, 50, 2, "运行所需要的子系统版本号"},
        {"Win32VersionValue", 52, 4, 52, 4, "子系统版本的值，必须为0"},
        {"SizeOfImage*", 56, 4, 56, 4,
         "内存中整个PE文件的映射的尺寸，可以比实际的值大，必须是sectionAlignment的整数倍"},
        {"SizeOfHeaders*", 60, 4, 60, 4, "所有头加节表按照文件对齐后的大小，否则加载会出错"},
        {"CheckSum*", 64, 4, 64, 4, "校验和，用来判断一些系统文件是否被修改"},
        {"Subsystem", 68, 2, 68, 2, "子系统 驱动程序:1 图形页面:2 控制台和dll:3 "},
        {"DllCharacteristics", 70, 2, 70, 2, "稳健特性，不是针对DLL文件的 "},
        {"SizeOfStackReserve", 72, 4, 72, 8, "初始化时保留的栈大小"},
        {"SizeOfStackCommit", 76, 4, 80, 8, "初始化实际提交的大小"},
        {"SizeOfHeapReserve", 80, 4, 88, 8, "初始化时保留的堆大小"},
        {"SizeOfHeapCommit", 84, 4, 96, 8, "初始化时实际提交的大小"},
        {"LoaderFlags", 88, 4, 104, 4, "调试相关"},
        {"NumberOfRvaAndSizes", 92, 4, 108, 4, "目录项目数"},
        {"DataDirectory*", 96, 128, 112, 128, "目录项目"},
    };
    QVector<Expected> fields;
    for (const Both& field : table) {
        const int offset = pe32 ? field.offset32 : field.offset64;
        // Drops BaseOfData for PE32+, leaving 30 rows against 31.
        if (offset < 0)
            continue;
        // The pefile key is the shown name without its '*' marker.
        QString key = QString::fromUtf8(field.name).remove(QLatin1Char('*'));
        if (key == QLatin1String("DataDirectory"))
            key.clear();
        else if (key == QLatin1String("Win32VersionValue"))
            key = QStringLiteral("Reserved1"); // pefile's name for it
        // The shown name keeps the '*', as the view displays it.
        fields.append({QString::fromUtf8(field.name), offset, pe32 ? field.size32 : field.size64,
                       QString::fromUtf8(field.note), key});
    }
    return fields;
}

// The nine numeric fields of a section header (rows 1 to 9 of its group).
const QVector<Expected>& sectionNumericFields()
{
    // Offsets are relative to the section header. The 8-byte Name at offset 0 is the group's row 0
    // and is checked on its own in sectionRows.
    static const QVector<Expected> fields = {
        {"Misc*", 8, 4, "V(VS),内存中的大小(对齐前的长度)", "Misc_VirtualSize"},
        {"VirtualAddress*", 12, 4, "V(VO),内存中的偏移(该块的RVA)", "VirtualAddress"},
        {"SizeOfRawData*", 16, 4, "V(RS),文件中的大小(对齐后的长度)", "SizeOfRawData"},
        {"PointerToRawData*", 20, 4, "V(RO),文件中的偏移 )", "PointerToRawData"},
        {"PointerToRelocations", 24, 4, "在OBJ文件中使用，重定位的偏移", "PointerToRelocations"},
        {"PointerToLinenumbers", 28, 4, "行号表的偏移，提供调试", "PointerToLinenumbers"},
        {"NumberOfRelocations", 32, 2, "在OBJ文件中使用，重定位项目数目 ", "NumberOfRelocations"},
        {"NumberOfLinenumbers", 34, 2, "行号表中行号的数目", "NumberOfLinenumbers"},
        {"Characteristics*", 36, 4, "标志(块属性)", "Characteristics"},
    };
    // Nine rows, placed at first + 1 to first + 9 of each 13-row group.
    return fields;
}

// Indexed by directory entry; the optional view labels child i " [i] NAME".
const QStringList directoryNames = {
    "ENTRY_EXPORT", "ENTRY_IMPORT", "RESOURCE",  "EXCEPTION",    "SECURITY",
    "BASERELOC",    "DEBUG",        "COPYRIGHT", "GLOBALPTR",    "TLS",
    "LOAD_CONFIG",  "BOUND_IMPORT", "IAT",       "DELAY_IMPORT", "COM_DESCRIPTOR",
};

void addFixtureRows()
{
    // Two executables and two DLLs, each in a 32-bit and a 64-bit build, so both optional header
    // layouts are covered.
    QTest::addColumn<QString>("fixture");
    for (const char* name : {"hello32.exe", "hello64.exe", "exports32.dll", "exports64.dll"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

} // namespace

class TestHeaderViews : public QObject {
    Q_OBJECT

private slots:
    // The switches are static state shared by every view; resetting on both sides keeps one test's
    // settings, even after a failure, out of the next.
    void init() { resetSwitches(); }
    void cleanup() { resetSwitches(); }

    void peInfoRows_data() { addFixtureRows(); }
    void peInfoRows();
    void dosRows_data() { addFixtureRows(); }
    void dosRows();
    void fileHeadRows_data() { addFixtureRows(); }
    void fileHeadRows();
    void optionHeadRows_data() { addFixtureRows(); }
    void optionHeadRows();
    void sectionRows_data() { addFixtureRows(); }
    void sectionRows();

    void switches_data();
    void switches();
    void decimalToggledTwiceRestores_data() { addFixtureRows(); }
    void decimalToggledTwiceRestores();
    void decimalTextIsReadBackAsHex();

    void edits_data();
    void edits();
    void directoryNotesOfACraftedImage_data();
    void directoryNotesOfACraftedImage();
    void directorySizeEdits_data();
    void directorySizeEdits();
    void flagNamesInNotes_data();
    void flagNamesInNotes();
    void sectionNameWrite_data();
    void sectionNameWrite();
    void eightCharacterNameAndBlankRows();
    void pressLabels();
    void magicDecidesLayout();
    void sectionWithoutRawDataShowsItsFields();
    void staleRowsAreNotTouched();
    void valueToolTipsNameFlags();

private:
    static void resetSwitches()
    {
        TreeView::setShowPrefix(false);
        TreeView::setShowFullBytes(false);
        TreeView::setShowDecimal(false);
    }
};

// Thirteen summary rows, mostly checked against pefile's values with a "0x" prefix.
void TestHeaderViews::peInfoRows()
{
    QFETCH(QString, fixture);
    Loaded loaded(fixture);
    QVERIFY(loaded.ok());
    const QJsonObject oracle = pefileFields(loaded.path);
    const bool pe32 = isPe32(loaded.bytes);
    // Appended to the machine and optional header size rows, chosen from Machine as isPe32 reads
    // it.
    const QString bits = pe32 ? QStringLiteral("(32位)") : QStringLiteral("(64位)");
    // TimeDateStamp, 4 bytes at e_lfanew + 8; the expected date uses local time, as
    // QDateTime::fromSecsSinceEpoch gives it.
    const quint32 stamp = quint32(readLe(loaded.bytes, lfanewOf(loaded.bytes) + 8, 4));
    const QString field = QStringLiteral("0x%1");
    auto opt = [&](const char* key) {
        return field.arg(oracle.value(QStringLiteral("opt.") + QLatin1String(key)).toString());
    };

    // Order matters: row 10 is the base address row the edit below targets.
    const QVector<QPair<QString, QString>> expected = {
        {"文件路径", loaded.path},
        {"文件大小", QStringLiteral("%1字节").arg(loaded.bytes.size())},
        {"是否PE文件", "0x5a4d(是)"},
        {"PE标识", "0x4550(是)"},
        {"运行平台", QStringLiteral("0x%1 %2").arg(oracle.value("file.Machine").toString(), bits)},
        {"可选PE头大小", QStringLiteral("0x%1 %2").arg(oracle.value("file.SizeOfOptionalHeader").toString(), bits)},
        {"PE头文件的偏移", field.arg(oracle.value("dos.e_lfanew").toString())},
        {"区段数目", field.arg(oracle.value("file.NumberOfSections").toString())},
        {"创建时间", QStringLiteral("0x%1 (%2)")
                         .arg(hex(stamp), QDateTime::fromSecsSinceEpoch(stamp).toString("yyyy-MM-dd hh:mm"))},
        {"入口点EP(RVA)", opt("AddressOfEntryPoint")},
        {"基地址", opt("ImageBase")},
        {"内存对齐", opt("SectionAlignment")},
        {"文件对齐", opt("FileAlignment")},
    };

    // The summary ignores the switches: build it with all three set.
    TreeView::setShowPrefix(true);
    // If the summary followed the switches, the prefixed, padded or decimal text would miss the
    // expected strings.
    TreeView::setShowFullBytes(true);
    TreeView::setShowDecimal(true);
    std::unique_ptr<TreeView> view = loaded.view(Page::Info);
    QAbstractItemModel* model = modelOf(*view);
    QCOMPARE(model->rowCount(), expected.size());
    QCOMPARE(model->columnCount(), 2);
    for (int row = 0; row < expected.size(); ++row) {
        QCOMPARE(model->index(row, 0).data().toString(), expected.at(row).first);
        QCOMPARE(model->index(row, 1).data().toString(), expected.at(row).second);
        // Only the name column is checked for editability here; the value column accepts an edit
        // below.
        QVERIFY(!(model->index(row, 0).flags() & Qt::ItemIsEditable));
    }

    // An edit changes the cell only.
    QVERIFY(model->setData(model->index(10, 1), QStringLiteral("0")));
    QCOMPARE(loaded.current(), loaded.bytes);
    QCOMPARE(model->index(10, 1).data().toString(), QStringLiteral("0"));
}

void TestHeaderViews::dosRows()
{
    QFETCH(QString, fixture);
    Loaded loaded(fixture);
    QVERIFY(loaded.ok());
    std::unique_ptr<TreeView> view = loaded.view(Page::Dos);
    QCOMPARE(modelOf(*view)->rowCount(), dosFields().size());
    // The DOS header starts at file offset 0.
    checkFieldRows(loaded, *view, 0, dosFields(), 0, QStringLiteral("dos."));
}

void TestHeaderViews::fileHeadRows()
{
    QFETCH(QString, fixture);
    Loaded loaded(fixture);
    QVERIFY(loaded.ok());
    std::unique_ptr<TreeView> view = loaded.view(Page::File);
    QCOMPARE(modelOf(*view)->rowCount(), fileFields().size());
    // The file header starts after the signature.
    checkFieldRows(loaded, *view, lfanewOf(loaded.bytes) + 4, fileFields(), 0, QStringLiteral("file."));
}

void TestHeaderViews::optionHeadRows()
{
    QFETCH(QString, fixture);
    Loaded loaded(fixture);
    QVERIFY(loaded.ok());
    const bool pe32 = isPe32(loaded.bytes);
    const QVector<Expected> fields = optionalFields(pe32);
    // Guards the table itself: BaseOfData is dropped only for PE32+.
    QCOMPARE(fields.size(), pe32 ? 31 : 30);
    std::unique_ptr<TreeView> view = loaded.view(Page::Option);
    const QAbstractItemModel* model = modelOf(*view);
    QCOMPARE(model->rowCount(), fields.size());
    checkFieldRows(loaded, *view, optionalHeaderOffsetOf(loaded.bytes), fields, 0, QStringLiteral("opt."));

    // Fifteen children under the last row, in their fixed form, one per
    // entry's VirtualAddress; a press reports that field and the child's row.
    // The note gives the entry's size in both bases and its section, as
    // pefile finds them; the entry's Size is the one row under it.
    const QJsonObject oracle = pefileFields(loaded.path);
    // DataDirectory is always the last top-level row.
    const QModelIndex directory = model->index(fields.size() - 1, 0);
    QCOMPARE(model->rowCount(directory), 15);
    QCOMPARE(model->columnCount(directory), 3);
    int described = 0;
    for (int i = 0; i < 15; ++i) {
        // Entry i is 8 bytes: a 4-byte VirtualAddress, then a 4-byte Size.
        const qint64 offset = dataDirectoryOffsetOf(loaded.bytes) + 8 * i;
        const quint64 address = readLe(loaded.bytes, offset, 4);
        const quint64 size = readLe(loaded.bytes, offset + 4, 4);
        // The raw bytes agree with pefile before the view is judged.
        QCOMPARE(hex(address), oracle.value(QStringLiteral("dir.%1").arg(i)).toString());
        QCOMPARE(hex(size), oracle.value(QStringLiteral("dir.%1.Size").arg(i)).toString());
        const QModelIndex name = model->index(i, 0, directory);
        QCOMPARE(name.data().toString(), QStringLiteral(" [%1] %2").arg(i).arg(directoryNames.at(i)));
        // Fixed form: two spaces, then the address right-aligned in at least 4 hex digits, so
        // 0x1a0 gives "   1a0" and 0x12345 gives "  12345".
        QCOMPARE(model->index(i, 1, directory).data().toString(),
                 QStringLiteral("  %1").arg(address, 4, 16, QLatin1Char(' ')));
        const QString note = model->index(i, 2, directory).data().toString();
        // An entry with a zero address gets no note, whatever its Size holds.
        if (address == 0) {
            QCOMPARE(note, QString());
        } else {
            // The size in hex and in decimal, then the section pefile finds the address in, or "-"
            // when none.
            QCOMPARE(note, QStringLiteral("大小: 0x%1 (%2字节)   节: %3")
                               .arg(size, 0, 16)
                               .arg(size)
                               .arg(oracle.value(QStringLiteral("dir.%1.section").arg(i)).toString()));
            ++described;
        }
        // Name and note cells of the entries are read-only; the address cell is edited in edits.
        QVERIFY(!(name.flags() & Qt::ItemIsEditable));
        QVERIFY(!(model->index(i, 2, directory).flags() & Qt::ItemIsEditable));
        // A press on the address cell reports 4 bytes at the entry's own offset and the child's
        // row.
        emit view->pressed(model->index(i, 1, directory));
        QCOMPARE(loaded.label.text(), labelText(4, offset, i));

        // Each entry holds a single Size child, shown as bare hex and editable; its press reports
        // offset + 4 at row 0.
        QCOMPARE(model->rowCount(name), 1);
        const QModelIndex sizeName = model->index(0, 0, name);
        QCOMPARE(sizeName.data().toString(), QStringLiteral("Size"));
        QCOMPARE(model->index(0, 1, name).data().toString(), hex(size));
        QVERIFY(model->index(0, 1, name).flags() & Qt::ItemIsEditable);
        emit view->pressed(sizeName);
        QCOMPARE(loaded.label.text(), labelText(4, offset + 4, 0));
    }
    // Imports, resources and relocations at least lie in sections.
    QVERIFY(described >= 3);
}

void TestHeaderViews::sectionRows()
{
    QFETCH(QString, fixture);
    Loaded loaded(fixture);
    QVERIFY(loaded.ok());
    const QJsonObject oracle = pefileFields(loaded.path);
    // NumberOfSections, 2 bytes at e_lfanew + 6.
    const int count = int(readLe(loaded.bytes, lfanewOf(loaded.bytes) + 6, 2));
    QVERIFY(count >= 3);
    std::unique_ptr<TreeView> view = loaded.view(Page::Section);
    const QAbstractItemModel* model = modelOf(*view);
    // Each section takes 13 rows: Name, the nine numeric fields and three blank rows.
    QCOMPARE(model->rowCount(), 13 * count);

    for (int k = 0; k < count; ++k) {
        const qint64 base = sectionHeaderOffsetOf(loaded.bytes, k);
        const QString prefix = QStringLiteral("sec.%1.").arg(k);
        // Confirms the table offset helper against pefile before trusting it for the rows.
        QCOMPARE(hex(quint64(base)), oracle.value(prefix + "offset").toString());
        const int first = 13 * k;

        const QString name = oracle.value(prefix + "Name").toString();
        QCOMPARE(model->index(first, 0).data().toString(), QStringLiteral("Name*"));
        // The name is shown in brackets, read up to its first NUL.
        QCOMPARE(model->index(first, 1).data().toString(), QStringLiteral("[%1]").arg(name));
        QCOMPARE(model->index(first, 2).data().toString(), QStringLiteral("名称，8字节的ASCII码"));
        emit view->pressed(model->index(first, 0));
        // A press on the name reports all 8 bytes at the header's start.
        QCOMPARE(loaded.label.text(), labelText(8, base, first));

        // Section k's numeric fields are compared with pefile under "sec.k.".
        checkFieldRows(loaded, *view, base, sectionNumericFields(), first + 1, prefix);

        // The three trailing rows separate groups: every cell is empty and read-only.
        for (int blank = first + 10; blank < first + 13; ++blank) {
            for (int column = 0; column < 3; ++column) {
                const QModelIndex cell = model->index(blank, column);
                QVERIFY(cell.data().toString().isEmpty());
                QVERIFY(!(cell.flags() & Qt::ItemIsEditable));
            }
        }
    }
}

void TestHeaderViews::switches_data()
{
    QTest::addColumn<bool>("prefix");
    QTest::addColumn<bool>("fullBytes");
    QTest::addColumn<bool>("decimal");
    // Machine 0x14c is 332 in decimal. Full bytes pads to two digits per byte, so 2 bytes give
    // width 4: "014c", or "0332" in decimal. The "0x" prefix is kept even in decimal, giving
    // "0x0332".
    QTest::addColumn<QString>("machine"); // hello32's 2-byte Machine
    QTest::newRow("none") << false << false << false << "14c";
    QTest::newRow("prefix and full bytes") << true << true << false << "0x014c";
    QTest::newRow("decimal") << false << false << true << "332";
    QTest::newRow("all three") << true << true << true << "0x0332";
    QTest::newRow("prefix only") << true << false << false << "0x14c";
    QTest::newRow("full bytes only") << false << true << false << "014c";
}

void TestHeaderViews::switches()
{
    QFETCH(bool, prefix);
    QFETCH(bool, fullBytes);
    QFETCH(bool, decimal);
    QFETCH(QString, machine);
    // Set before any view is built, since a view reads the switches when it rebuilds.
    TreeView::setShowPrefix(prefix);
    TreeView::setShowFullBytes(fullBytes);
    TreeView::setShowDecimal(decimal);

    Loaded pe32(QStringLiteral("hello32.exe"));
    Loaded pe64(QStringLiteral("hello64.exe"));
    QVERIFY(pe32.ok() && pe64.ok());
    QCOMPARE(modelOf(*pe32.view(Page::File))->index(0, 1).data().toString(), machine);

    const QString start = prefix ? QStringLiteral("0x") : QString();
    const int base = decimal ? 10 : 16;
    // Zero fill to two digits per byte only with full bytes, in base 10 or 16, behind the optional
    // prefix: 0x80 as 4 bytes with all switches gives "0x00000128".
    auto expectedText = [&](quint64 value, int size) {
        return start + QStringLiteral("%1").arg(value, fullBytes ? 2 * size : 0, base, QLatin1Char('0'));
    };

    // e_lfanew (signed, 4 bytes) and the PE32+ ImageBase (8 bytes).
    std::unique_ptr<TreeView> dos = pe64.view(Page::Dos);
    // Row 18 is e_lfanew.
    QCOMPARE(modelOf(*dos)->index(18, 1).data().toString(), expectedText(quint64(lfanewOf(pe64.bytes)), 4));
    std::unique_ptr<TreeView> option = pe64.view(Page::Option);
    // PE32+ ImageBase: 8 bytes at offset 24, row 8.
    const quint64 imageBase = readLe(pe64.bytes, optionalHeaderOffsetOf(pe64.bytes) + 24, 8);
    const QString imageBaseText = modelOf(*option)->index(8, 1).data().toString();
    QCOMPARE(imageBaseText, expectedText(imageBase, 8));
    if (fullBytes && !decimal)
        QCOMPARE(imageBaseText.size(), start.size() + 16);

    // The data directory children keep their fixed form.
    const QModelIndex directory = modelOf(*option)->index(29, 0);
    const quint64 importAddress = readLe(pe64.bytes, dataDirectoryOffsetOf(pe64.bytes) + 8, 4);
    // Entry addresses keep the fixed form of optionHeadRows under every switch setting.
    QCOMPARE(modelOf(*option)->index(1, 1, directory).data().toString(),
             QStringLiteral("  %1").arg(importAddress, 4, 16, QLatin1Char(' ')));

    // Section fields follow the rule; the name does not.
    std::unique_ptr<TreeView> sections = pe64.view(Page::Section);
    const qint64 header = sectionHeaderOffsetOf(pe64.bytes, 0);
    // Row 2 is section 0's VirtualAddress at header + 12.
    QCOMPARE(modelOf(*sections)->index(2, 1).data().toString(), expectedText(readLe(pe64.bytes, header + 12, 4), 4));
    // The name is text, so neither prefix, padding nor decimal applies to it.
    QCOMPARE(modelOf(*sections)->index(0, 1).data().toString(), QStringLiteral("[.text]"));
}

void TestHeaderViews::decimalToggledTwiceRestores()
{
    QFETCH(QString, fixture);
    Loaded loaded(fixture);
    QVERIFY(loaded.ok());
    // The same Loaded serves all five views; nothing here writes to the image.
    for (Page page : {Page::Info, Page::Dos, Page::File, Page::Option, Page::Section}) {
        std::unique_ptr<TreeView> view = loaded.view(page);
        const QStringList before = allTexts(modelOf(*view));
        // The switch alone changes nothing; the rebuild picks it up.
        TreeView::setShowDecimal(true);
        view->rebuild();
        const QStringList decimal = allTexts(modelOf(*view));
        // Decimal changes the texts, never the number of cells.
        QCOMPARE(decimal.size(), before.size());
        // Every header page has at least one numeric cell that changes, while the summary ignores
        // the switch.
        if (page != Page::Info)
            QVERIFY(decimal != before);
        else
            QCOMPARE(decimal, before);
        TreeView::setShowDecimal(false);
        view->rebuild();
        // Switching back restores every text exactly.
        QCOMPARE(allTexts(modelOf(*view)), before);
    }
}

void TestHeaderViews::decimalTextIsReadBackAsHex()
{
    // Set before the view is built; cleanup resets it afterwards.
    TreeView::setShowDecimal(true);
    Loaded loaded(QStringLiteral("hello32.exe"));
    QVERIFY(loaded.ok());
    std::unique_ptr<TreeView> view = loaded.view(Page::File);
    QCOMPARE(modelOf(*view)->index(0, 1).data().toString(), QStringLiteral("332"));
    // Typed digits are always taken as hex, so "333" writes 0x333, not decimal 333 (0x14d).
    QVERIFY(modelOf(*view)->setData(modelOf(*view)->index(0, 1), QStringLiteral("333")));
    QCOMPARE(loaded.label.text(), saved);
    QCOMPARE(readLe(loaded.current(), lfanewOf(loaded.bytes) + 4, 2), quint64(0x333));
}

// Each row edits one cell and gives the expected label and, when the edit is accepted, where the
// bytes go and what they are.
void TestHeaderViews::edits_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("child"); // data directory child row, -1 for a top-level row
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("status");
    QTest::addColumn<qint64>("offset"); // where the written bytes go, -1 when nothing is written
    QTest::addColumn<QByteArray>("written");

    // Read here only to compute offsets for the expected writes.
    const QByteArray pe32 = readFile(fixturePath(QStringLiteral("hello32.exe")));
    const QByteArray pe64 = readFile(fixturePath(QStringLiteral("hello64.exe")));
    QVERIFY(!pe32.isEmpty() && !pe64.isEmpty());
    const int dos = int(Page::Dos), file = int(Page::File), option = int(Page::Option);
    const int section = int(Page::Section), info = int(Page::Info);
    const QString h32 = QStringLiteral("hello32.exe"), h64 = QStringLiteral("hello64.exe");
    const QByteArray none;

    // A 4-byte field takes at most 8 hex digits; 9 are refused with nothing written.
    QTest::newRow("e_lfanew too wide") << h32 << dos << 18 << -1 << 1 << "1ffffffff" << tooWide << -1LL << none;
    // The "0x" prefix is accepted, and the value is written little-endian into the row's 2 bytes.
    QTest::newRow("e_res with prefix") << h32 << dos << 14 << -1 << 1 << "0x2000" << saved << 28LL
                                       << QByteArray("\x00\x20", 2);
    QTest::newRow("e_lfanew signed max") << h32 << dos << 18 << -1 << 1 << "ffffffff" << saved << 60LL
                                         << QByteArray("\xff\xff\xff\xff", 4);
    // Column 2 is the note: the label stays untouched and nothing is written.
    QTest::newRow("note column ignored") << h32 << dos << 0 << -1 << 2 << "abc" << untouched << -1LL << none;
    QTest::newRow("not hex") << h32 << file << 0 << -1 << 1 << "12g4" << notHex << -1LL << none;
    // An empty string counts as not hex rather than as zero.
    QTest::newRow("empty") << h32 << file << 0 << -1 << 1 << "" << notHex << -1LL << none;
    // 0x1ffff needs 17 bits and Machine has 16.
    QTest::newRow("2 bytes 1ffff") << h32 << file << 0 << -1 << 1 << "1ffff" << tooWide << -1LL << none;
    // hello64's NumberOfSections (row 1, at e_lfanew + 6) takes its largest value.
    QTest::newRow("2 bytes ffff") << h64 << file << 1 << -1 << 1 << "ffff" << saved << lfanewOf(pe64) + 6
                                  << QByteArray("\xff\xff", 2);
    QTest::newRow("timestamp too wide") << h64 << file << 2 << -1 << 1 << "100000000" << tooWide << -1LL << none;
    // MajorLinkerVersion is one byte, so 0x100 is refused and 0xff is written at +2.
    QTest::newRow("linker 100") << h32 << option << 1 << -1 << 1 << "100" << tooWide << -1LL << none;
    QTest::newRow("linker ff") << h32 << option << 1 << -1 << 1 << "ff" << saved << optionalHeaderOffsetOf(pe32) + 2
                               << QByteArray("\xff", 1);
    // The PE32 ImageBase is 4 bytes, so 9 digits are too wide; in PE32+ the same row (8 there)
    // takes 16.
    QTest::newRow("pe32 image base 9 digits")
        << h32 << option << 9 << -1 << 1 << "123456789" << tooWide << -1LL << none;
    QTest::newRow("pe32+ image base 16 f") << h64 << option << 8 << -1 << 1 << "ffffffffffffffff" << saved
                                           << optionalHeaderOffsetOf(pe64) + 24 << QByteArray(8, '\xff');
    // The 128-byte DataDirectory row refuses even "0".
    QTest::newRow("pe32 directory row 0") << h32 << option << 30 << -1 << 1 << "0" << tooWide << -1LL << none;
    QTest::newRow("pe32+ directory row 1") << h64 << option << 29 << -1 << 1 << "1" << tooWide << -1LL << none;
    // Child rows write the entry's 4-byte VirtualAddress: 0xabcd becomes cd ab 00 00 at directory
    // + 8.
    QTest::newRow("directory child 1") << h64 << option << 29 << 1 << 1 << "abcd" << saved
                                       << dataDirectoryOffsetOf(pe64) + 8 << QByteArray("\xcd\xab\x00\x00", 4);
    // Entry 14 lies at directory + 112.
    QTest::newRow("directory child 14") << h32 << option << 30 << 14 << 1 << "0x12345678" << saved
                                        << dataDirectoryOffsetOf(pe32) + 8 * 14 << QByteArray("\x78\x56\x34\x12", 4);
    QTest::newRow("directory child too wide")
        << h32 << option << 30 << 0 << 1 << "100000000" << tooWide << -1LL << none;
    // Row 9 is section 0's Characteristics at header + 36.
    QTest::newRow("section characteristics")
        << h32 << section << 9 << -1 << 1 << "e0000020" << saved << sectionHeaderOffsetOf(pe32, 0) + 36
        << QByteArray("\x20\x00\x00\xe0", 4);
    // Row 15 is row 2 of the second group (13 + 2), the second section's VirtualAddress at header
    // + 12.
    QTest::newRow("second section address") << h64 << section << 15 << -1 << 1 << "0x2000" << saved
                                            << sectionHeaderOffsetOf(pe64, 1) + 12 << QByteArray("\x00\x20\x00\x00", 4);
    // Row 7 is NumberOfRelocations, 2 bytes wide.
    QTest::newRow("relocations 10000") << h32 << section << 7 << -1 << 1 << "10000" << tooWide << -1LL << none;
    // Row 14 is the second section's Misc.
    QTest::newRow("section not hex") << h32 << section << 14 << -1 << 1 << "x" << notHex << -1LL << none;
    // The summary leaves the label untouched and writes nothing.
    QTest::newRow("summary value") << h32 << info << 10 << -1 << 1 << "0" << untouched << -1LL << none;
}

void TestHeaderViews::edits()
{
    QFETCH(QString, fixture);
    QFETCH(int, page);
    QFETCH(int, row);
    QFETCH(int, child);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QString, status);
    QFETCH(qint64, offset);
    QFETCH(QByteArray, written);

    Loaded loaded(fixture);
    QVERIFY(loaded.ok());
    std::unique_ptr<TreeView> view = loaded.view(Page(page));
    QAbstractItemModel* model = modelOf(*view);
    // child < 0 selects a top-level cell; otherwise the cell lies under the DataDirectory row
    // given by row.
    const QModelIndex parent = child < 0 ? QModelIndex() : model->index(row, 0);
    const QModelIndex cell = model->index(child < 0 ? row : child, column, parent);
    QVERIFY(cell.isValid());
    // setData returns true even for refused input; the label and the bytes tell the outcome.
    QVERIFY(model->setData(cell, text));

    QCOMPARE(loaded.label.text(), status);
    QByteArray expected = loaded.bytes;
    // Only the written span may differ from the original; for refused edits the whole file must be
    // unchanged.
    if (offset >= 0)
        expected.replace(int(offset), written.size(), written);
    QCOMPARE(loaded.current(), expected);
    // The cell keeps the typed text in every case, refused edits included.
    QCOMPARE(cell.data().toString(), text);
}

void TestHeaderViews::directoryNotesOfACraftedImage_data()
{
    QTest::addColumn<int>("format"); // PeBuilder::Format
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("note");
    // Each case runs on a PE32 and a PE32+ image.
    for (const PeBuilder::Format format : {PeBuilder::Format::Pe32, PeBuilder::Format::Pe32Plus}) {
        const char* kind = format == PeBuilder::Format::Pe32 ? "PE32" : "PE32+";
        const auto row = [&](const char* name) -> QTestData& {
            return QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(kind), QLatin1String(name))))
                   << int(format);
        };
        // Entry 1's address 0x1010 lies in .text and entry 2's 0x9000 lies in no section.
        row("in a section") << 1 << "大小: 0x28 (40字节)   节: .text";
        row("in no section") << 2 << "大小: 0x10 (16字节)   节: -";
        // A zero address gives an empty note even though its Size is 0x30.
        row("address 0 with a size") << 3 << "";
        // The certificate table's address is a file offset: 0x410 lies in
        // .text's raw data, though as an RVA it would be in the headers.
        row("certificate table by file offset") << 4 << "大小: 0x8 (8字节)   节: .text";
        // A zero size is still described, because the address is nonzero.
        row("empty size") << 5 << "大小: 0x0 (0字节)   节: .text";
        // Entry 11 is the last index below NumberOfRvaAndSizes (12); entries 12 and 14 get the
        // fixed past-count note instead of their values.
        row("last entry the loader reads") << 11 << "大小: 0x100000 (1048576字节)   节: .text";
        row("first entry past NumberOfRvaAndSizes") << 12 << "超出NumberOfRvaAndSizes，加载器不读";
        row("unused past NumberOfRvaAndSizes") << 14 << "超出NumberOfRvaAndSizes，加载器不读";
    }
}

// What the note beside each entry's address says, on an image whose
// NumberOfRvaAndSizes (12) leaves the last entries to the array alone; the
// Size row under each entry holds its Size field.
void TestHeaderViews::directoryNotesOfACraftedImage()
{
    QFETCH(int, format);
    QFETCH(int, entry);
    QFETCH(QString, note);
    // PE32 or PE32+ with the builder's default contents.
    PeBuilder builder{PeBuilder::Format(format)};
    builder.setDataDirectory(1, 0x1010, 0x28)
        .setDataDirectory(2, 0x9000, 0x10)
        .setDataDirectory(3, 0, 0x30)
        .setDataDirectory(4, 0x410, 8)
        .setDataDirectory(5, 0x1100, 0)
        .setDataDirectory(11, 0x1020, 0x100000)
        .setDataDirectory(12, 0x1000, 4);
    const bool pe32 = builder.format() == PeBuilder::Format::Pe32;
    // NumberOfRvaAndSizes sits at optional header + 92 (PE32) or + 108 (PE32+), as in
    // optionalFields; it is overwritten with 12 before build.
    builder.put32(builder.optionalHeaderOffset() + (pe32 ? 92 : 108), 12);
    Loaded loaded(builder.build(), QStringLiteral("directories.exe"));
    QVERIFY(loaded.ok());
    // The image must read the patched count.
    QCOMPARE(loaded.image->numberOfRvaAndSizes(), 12u);
    std::unique_ptr<TreeView> view = loaded.view(Page::Option);
    const QAbstractItemModel* model = modelOf(*view);
    // DataDirectory row: 30 in PE32, 29 in PE32+.
    const QModelIndex directory = model->index(pe32 ? 30 : 29, 0);
    // The view always lists 15 entries, whatever NumberOfRvaAndSizes says.
    QCOMPARE(model->rowCount(directory), 15);
    QCOMPARE(model->index(entry, 2, directory).data().toString(), note);
    // Read from the built bytes, so the Size row is checked even where the note is empty or says
    // the entry is past the count.
    const quint64 size = readLe(loaded.bytes, builder.dataDirectoryOffset(entry) + 4, 4);
    const QModelIndex name = model->index(entry, 0, directory);
    QCOMPARE(model->index(0, 1, name).data().toString(), hex(size));
}

void TestHeaderViews::directorySizeEdits_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("status");
    // An accepted edit writes the entry's 4 Size bytes; refused ones write nothing.
    QTest::addColumn<QByteArray>("written"); // empty when nothing is written

    const QString h32 = QStringLiteral("hello32.exe"), h64 = QStringLiteral("hello64.exe");
    // 0x1a4 becomes a4 01 00 00.
    QTest::newRow("import size") << h64 << 1 << "1a4" << saved << QByteArray("\xa4\x01\x00\x00", 4);
    // Entry 14 is past any loader use but stays editable, and the prefix is accepted.
    QTest::newRow("unused entry, with prefix") << h32 << 14 << "0x48" << saved << QByteArray("\x48\x00\x00\x00", 4);
    QTest::newRow("largest") << h32 << 0 << "ffffffff" << saved << QByteArray(4, '\xff');
    // 0x100000000 needs a fifth byte.
    QTest::newRow("too wide") << h64 << 5 << "100000000" << tooWide << QByteArray();
    QTest::newRow("not hex") << h64 << 2 << "12g4" << notHex << QByteArray();
}

// An entry's Size row writes the four bytes after its VirtualAddress and
// nothing else, as the address row writes its own.
void TestHeaderViews::directorySizeEdits()
{
    QFETCH(QString, fixture);
    QFETCH(int, entry);
    QFETCH(QString, text);
    QFETCH(QString, status);
    QFETCH(QByteArray, written);

    Loaded loaded(fixture);
    QVERIFY(loaded.ok());
    std::unique_ptr<TreeView> view = loaded.view(Page::Option);
    QAbstractItemModel* model = modelOf(*view);
    // DataDirectory is the last top-level row in both layouts.
    const QModelIndex directory = model->index(model->rowCount() - 1, 0);
    // Row 0 under the entry is its Size.
    const QModelIndex cell = model->index(0, 1, model->index(entry, 0, directory));
    QVERIFY(cell.isValid());
    QVERIFY(model->setData(cell, text));

    QCOMPARE(loaded.label.text(), status);
    QByteArray expected = loaded.bytes;
    if (!written.isEmpty())
        expected.replace(int(dataDirectoryOffsetOf(loaded.bytes) + 8 * entry + 4), written.size(), written);
    QCOMPARE(loaded.current(), expected);
    // The cell keeps the typed text, as in edits.
    QCOMPARE(cell.data().toString(), text);
}

void TestHeaderViews::flagNamesInNotes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("note");

    const int file = int(Page::File), option = int(Page::Option);
    // File bit 0x40 and DLL bits 0x1 and 0x10 have no name: they are listed as numbers
    // after the named flags.
    const QByteArray crafted = PeBuilder().setFileCharacteristics(0x2062).setDllCharacteristics(0x8151).build();
    QTest::newRow("file flags with an unnamed bit") << crafted << file << "Characteristics"
                                                    << " [EXECUTABLE_IMAGE | LARGE_ADDRESS_AWARE | DLL | 0x40]";
    QTest::newRow("DLL flags with unnamed bits")
        << crafted << option << "DllCharacteristics"
        << "稳健特性，不是针对DLL文件的 [DYNAMIC_BASE | NX_COMPAT | TERMINAL_SERVER_AWARE | 0x1 | 0x10]";
    // No flag set: the note alone.
    const QByteArray none = PeBuilder().setFileCharacteristics(0).setDllCharacteristics(0).build();
    // The notes end in a space and no flag is set, so no brackets are added.
    QTest::newRow("no file flag") << none << file << "Characteristics"
                                  << " ";
    QTest::newRow("no DLL flag") << none << option << "DllCharacteristics"
                                 << "稳健特性，不是针对DLL文件的 ";
    const int section = int(Page::Section);
    // A single section, so its Characteristics row is the first one named "Characteristics*".
    const auto withSection = [](quint32 characteristics) {
        return PeBuilder().clearSections().addSection(".x", 0x1000, 0x200, 0x200, 0x400, characteristics).build();
    };
    // 0x60510020 gives CNT_CODE (0x20), the unnamed 0x10000, alignment 0x00500000 (16 bytes),
    // MEM_EXECUTE and MEM_READ. The unnamed bit follows the named flags and the alignment comes
    // last.
    QTest::newRow("section flags, an unnamed bit and the alignment")
        << withSection(0x60510020) << section << "Characteristics*"
        << "标志(块属性) [CNT_CODE | MEM_EXECUTE | MEM_READ | 0x10000 | ALIGN_16BYTES]";
    // Alignment value 15 has no name and is shown as ALIGN(0xf).
    QTest::newRow("section alignment 15") << withSection(0x00F00000) << section << "Characteristics*"
                                          << "标志(块属性) [ALIGN(0xf)]";
    // The section note has no trailing space and no flags, so it is shown alone with no brackets.
    QTest::newRow("no section flag") << withSection(0) << section << "Characteristics*"
                                     << "标志(块属性)";
    // Every named file flag in bit order, with 0x40 last as the one unnamed bit.
    QTest::newRow("every file flag")
        << PeBuilder().setFileCharacteristics(0xffff).build() << file << "Characteristics"
        << " [RELOCS_STRIPPED | EXECUTABLE_IMAGE | LINE_NUMS_STRIPPED | LOCAL_SYMS_STRIPPED | AGGRESSIVE_WS_TRIM | "
           "LARGE_ADDRESS_AWARE | BYTES_REVERSED_LO | 32BIT_MACHINE | DEBUG_STRIPPED | REMOVABLE_RUN_FROM_SWAP | "
           "NET_RUN_FROM_SWAP | SYSTEM | DLL | UP_SYSTEM_ONLY | BYTES_REVERSED_HI | 0x40]";
}

// Flag fields name their set flags in the note cell, after the note, in
// every display style; the value keeps its number and its tool tip.
void TestHeaderViews::flagNamesInNotes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, page);
    QFETCH(QString, name);
    QFETCH(QString, note);
    // The note is the same in hex and in decimal display.
    for (const bool decimal : {false, true}) {
        TreeView::setShowDecimal(decimal);
        // Rebuilt each pass so the view is made after the switch is set.
        Loaded loaded(bytes, QStringLiteral("flags.exe"));
        QVERIFY(loaded.ok());
        std::unique_ptr<TreeView> view = loaded.view(Page(page));
        const QAbstractItemModel* model = modelOf(*view);
        int row = 0;
        // Rows are found by name, since the row index differs between pages.
        while (row < model->rowCount() && model->index(row, 0).data().toString() != name)
            ++row;
        QVERIFY(row < model->rowCount());
        QCOMPARE(model->index(row, 2).data().toString(), note);
        QCOMPARE(model->index(row, 0).data(Qt::StatusTipRole).toString(), note);
    }
}

void TestHeaderViews::sectionNameWrite_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("written");
    // Short names are padded with NUL to 8 bytes.
    QTest::newRow("short") << ".abc" << QByteArray(".abc\0\0\0\0", 8);
    // Longer names are cut to 8 bytes with no terminator.
    QTest::newRow("ten characters") << "abcdefghij" << QByteArray("abcdefgh");
    // Brackets typed in are stored as characters, not stripped.
    QTest::newRow("brackets kept") << "[.x]" << QByteArray("[.x]\0\0\0\0", 8);
    // An empty name clears all 8 bytes.
    QTest::newRow("empty") << "" << QByteArray(8, '\0');
}

void TestHeaderViews::sectionNameWrite()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, written);
    Loaded loaded(QStringLiteral("hello64.exe"));
    QVERIFY(loaded.ok());
    std::unique_ptr<TreeView> view = loaded.view(Page::Section);
    // Row 13 column 1 is the second section's name.
    const QModelIndex name = modelOf(*view)->index(13, 1);
    QVERIFY(modelOf(*view)->setData(name, text));

    // No status text, and only the second header's 8 name bytes change.
    QCOMPARE(loaded.label.text(), untouched);
    QByteArray expected = loaded.bytes;
    // Only the 8 name bytes of the second header may change.
    expected.replace(int(sectionHeaderOffsetOf(loaded.bytes, 1)), 8, written);
    QCOMPARE(loaded.current(), expected);
    QCOMPARE(name.data().toString(), text);

    // After a rebuild the name is read from the bytes up to the first NUL, at most 8: "abcdefghij"
    // shows as "[abcdefgh]" and "" as "[]".
    view->rebuild();
    QCOMPARE(modelOf(*view)->index(13, 1).data().toString(),
             QStringLiteral("[%1]").arg(QString::fromLatin1(written.left(int(qstrnlen(written.constData(), 8))))));
}

void TestHeaderViews::eightCharacterNameAndBlankRows()
{
    PeBuilder builder;
    // Two sections replace the defaults, so the page has 2 × 13 rows. ".textbss" fills all 8 name
    // bytes with no NUL.
    builder.clearSections()
        .addSection(".textbss", 0x1000, 0x00414141, 0x200, 0x400)
        .addSection("12345678", 0x2000, 0x42, 0x200, 0x600);
    Loaded loaded(builder.build(), QStringLiteral("synthetic.exe"));
    QVERIFY(loaded.ok());
    std::unique_ptr<TreeView> view = loaded.view(Page::Section);
    const QAbstractItemModel* model = modelOf(*view);
    QCOMPARE(model->rowCount(), 26);
    // The name stops at eight bytes, though the Misc bytes right after it are not zero.
    QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("[.textbss]"));
    QCOMPARE(model->index(13, 1).data().toString(), QStringLiteral("[12345678]"));
    // Row 1 is the first section's Misc, shown without leading zeros.
    QCOMPARE(model->index(1, 1).data().toString(), QStringLiteral("414141"));
    // The second group's blank rows are read-only too.
    for (int blank : {23, 24, 25})
        QVERIFY(!(model->index(blank, 1).flags() & Qt::ItemIsEditable));
}

void TestHeaderViews::pressLabels()
{
    Loaded pe32(QStringLiteral("hello32.exe"));
    Loaded pe64(QStringLiteral("hello64.exe"));
    QVERIFY(pe32.ok() && pe64.ok());

    std::unique_ptr<TreeView> dos = pe32.view(Page::Dos);
    // A press on a value cell reports the same as one on its name: e_lfanew, 4 bytes at 0x3c.
    emit dos->pressed(modelOf(*dos)->index(18, 1));
    QCOMPARE(pe32.label.text(), QStringLiteral("4字节   偏移: 3c   18行"));
    // A press on a note cell works too: row 15 is e_oemid at 36 (0x24).
    emit dos->pressed(modelOf(*dos)->index(15, 2));
    QCOMPARE(pe32.label.text(), QStringLiteral("2字节   偏移: 24   15行"));

    std::unique_ptr<TreeView> sections = pe64.view(Page::Section);
    emit sections->pressed(modelOf(*sections)->index(13, 0));
    QCOMPARE(pe64.label.text(), labelText(8, sectionHeaderOffsetOf(pe64.bytes, 1), 13));
    // A press on a blank row clears the label to an empty string rather than leaving it untouched;
    // 10–12 and 25 are the blank rows of the two groups.
    for (int blank : {10, 11, 12, 25}) {
        pe64.label.setText(untouched);
        emit sections->pressed(modelOf(*sections)->index(blank, 0));
        QCOMPARE(pe64.label.text(), QString());
    }

    // The summary has no label to report to.
    std::unique_ptr<TreeView> info = pe32.view(Page::Info);
    // The summary has no label, so the text set by view() stays.
    emit info->pressed(modelOf(*info)->index(1, 1));
    QCOMPARE(pe32.label.text(), untouched);
}

// ARMv7 (Thumb-2) with a PE32 optional header (Magic 10b), as clang and
// lld-link build it: read as PE32, as the loader reads it, whatever the
// machine; the section table where SizeOfOptionalHeader puts it.
void TestHeaderViews::magicDecidesLayout()
{
    PeBuilder builder(PeBuilder::Format::Pe32);
    // Machine 0x1c4 is not 0x14c, yet the layout must follow Magic 0x10b; one section is added
    // after the builder's default .text.
    builder.setMachine(0x1c4).setImageBase(0x10000).addSection(".data", 0x2000, 0x200, 0x200, 0x600);
    Loaded loaded(builder.build(), QStringLiteral("arm.exe"));
    QVERIFY(loaded.ok());

    std::unique_ptr<TreeView> option = loaded.view(Page::Option);
    const QAbstractItemModel* model = modelOf(*option);
    // 31 rows: the PE32 layout, BaseOfData included.
    QCOMPARE(model->rowCount(), 31);
    QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("10b"));
    QCOMPARE(model->index(8, 0).data().toString(), QStringLiteral("BaseOfData*"));
    QCOMPARE(model->index(9, 0).data().toString(), QStringLiteral("ImageBase*"));
    QCOMPARE(model->index(9, 1).data().toString(), QStringLiteral("10000"));
    QCOMPARE(model->index(30, 0).data().toString(), QStringLiteral("DataDirectory*"));
    QCOMPARE(model->rowCount(model->index(30, 0)), 15);
    emit option->pressed(model->index(9, 0));
    // ImageBase is 4 bytes at offset 28, as PE32 places it.
    QCOMPARE(loaded.label.text(), labelText(4, optionalHeaderOffsetOf(loaded.bytes) + 28, 9));

    std::unique_ptr<TreeView> info = loaded.view(Page::Info);
    // The summary tags the machine as 32-bit, and row 10 shows the 4-byte base.
    QCOMPARE(modelOf(*info)->index(4, 1).data().toString(), QStringLiteral("0x1c4 (32位)"));
    QCOMPARE(modelOf(*info)->index(10, 1).data().toString(), QStringLiteral("0x10000"));

    std::unique_ptr<TreeView> sections = loaded.view(Page::Section);
    // Both section names are found at the table SizeOfOptionalHeader points to.
    QCOMPARE(modelOf(*sections)->index(0, 1).data().toString(), QStringLiteral("[.text]"));
    QCOMPARE(modelOf(*sections)->index(13, 1).data().toString(), QStringLiteral("[.data]"));
}

// A section whose PointerToRawData is 0 has no raw data for the address
// rules, but its page shows its fields as the file holds them.
void TestHeaderViews::sectionWithoutRawDataShowsItsFields()
{
    PeBuilder builder;
    // Added after the builder's default section, so it forms the second 13-row group.
    builder.addSection(".bss", 0x2000, 0x300, 0x200, 0);
    Loaded loaded(builder.build(), QStringLiteral("bss.exe"));
    QVERIFY(loaded.ok());
    std::unique_ptr<TreeView> sections = loaded.view(Page::Section);
    const QAbstractItemModel* model = modelOf(*sections);
    QCOMPARE(model->rowCount(), 26);
    QCOMPARE(model->index(13, 1).data().toString(), QStringLiteral("[.bss]"));
    // Rows 16 and 17 are the second section's SizeOfRawData and PointerToRawData, shown as stored,
    // the zero included.
    QCOMPARE(model->index(16, 0).data().toString(), QStringLiteral("SizeOfRawData*"));
    QCOMPARE(model->index(16, 1).data().toString(), QStringLiteral("200"));
    QCOMPARE(model->index(17, 0).data().toString(), QStringLiteral("PointerToRawData*"));
    QCOMPARE(model->index(17, 1).data().toString(), QStringLiteral("0"));
    emit sections->pressed(model->index(17, 0));
    // PointerToRawData sits at header + 20.
    QCOMPARE(loaded.label.text(), labelText(4, sectionHeaderOffsetOf(loaded.bytes, 1) + 20, 17));
}

void TestHeaderViews::staleRowsAreNotTouched()
{
    Loaded loaded(QStringLiteral("hello64.exe"));
    QVERIFY(loaded.ok());
    // Both views are built before the buffer is replaced, so their rows hold the old buffer.
    std::unique_ptr<TreeView> sections = loaded.view(Page::Section);
    std::unique_ptr<TreeView> option = loaded.view(Page::Option);

    // The buffer the rows point into is freed; the copy must stay untouched.
    auto* copy = static_cast<quint8*>(std::malloc(size_t(loaded.bytes.size())));
    std::memcpy(copy, loaded.bytes.constData(), size_t(loaded.bytes.size()));
    // The copy has the same contents, so any write to it would show in current().
    QVERIFY(loaded.image->replaceBuffer(copy, loaded.bytes.size()));

    // Each use of a stale row, whether an edit or a press, reports stale and touches nothing.
    QVERIFY(modelOf(*sections)->setData(modelOf(*sections)->index(0, 1), QStringLiteral(".abc")));
    QCOMPARE(loaded.label.text(), stale);
    // Reset between checks so that each stale text comes from its own action.
    loaded.label.setText(untouched);
    emit sections->pressed(modelOf(*sections)->index(13, 0));
    QCOMPARE(loaded.label.text(), stale);
    loaded.label.setText(untouched);
    const QModelIndex directory = modelOf(*option)->index(29, 0);
    QVERIFY(modelOf(*option)->setData(modelOf(*option)->index(1, 1, directory), QStringLiteral("abcd")));
    QCOMPARE(loaded.label.text(), stale);
    // Neither view wrote to the new buffer.
    QCOMPARE(loaded.current(), loaded.bytes);

    // A rebuild reads the new buffer and edits work again.
    sections->rebuild();
    QVERIFY(modelOf(*sections)->setData(modelOf(*sections)->index(0, 1), QStringLiteral(".abc")));
    // The edit now lands in the new buffer.
    QCOMPARE(loaded.current().mid(int(sectionHeaderOffsetOf(loaded.bytes, 0)), 8), QByteArray(".abc\0\0\0\0", 8));
}

// The value cells of flag and enumeration fields tell what the number
// means; the name, value, note and status tip stay as they are.
void TestHeaderViews::valueToolTipsNameFlags()
{
    Loaded loaded(QStringLiteral("hello64.exe"));
    QVERIFY(loaded.ok());
    // Each case names a field and the start of its expected tool tip.
    const struct {
        Page page;
        const char* name;
        const char* expected;
    } cases[] = {
        {Page::File, "Machine", "AMD64"},
        {Page::File, "Characteristics",
         "EXECUTABLE_IMAGE | LINE_NUMS_STRIPPED | LOCAL_SYMS_STRIPPED | LARGE_ADDRESS_AWARE | DEBUG_STRIPPED"},
        {Page::Option, "Subsystem", "WINDOWS_CUI"},
        {Page::Option, "DllCharacteristics", "HIGH_ENTROPY_VA | DYNAMIC_BASE | NX_COMPAT"},
        {Page::Section, "Characteristics*", "CNT_CODE | CNT_INITIALIZED_DATA | MEM_EXECUTE | MEM_READ"},
    };
    // Each page is built once per case over the same image.
    for (const auto& c : cases) {
        std::unique_ptr<TreeView> view = loaded.view(c.page);
        const QAbstractItemModel* model = modelOf(*view);
        int row = 0;
        while (row < model->rowCount() && model->index(row, 0).data().toString() != QLatin1String(c.name))
            ++row;
        QVERIFY2(row < model->rowCount(), c.name);
        const QString tip = model->index(row, 1).data(Qt::ToolTipRole).toString();
        // startsWith allows the tip to go on after the names.
        QVERIFY2(tip.startsWith(QLatin1String(c.expected)), qPrintable(QString::fromLatin1(c.name) + ": " + tip));
        // Adding a tip leaves the status tip and the note cell equal.
        QCOMPARE(model->index(row, 0).data(Qt::StatusTipRole).toString(), model->index(row, 2).data().toString());
    }
    // Other fields carry no tip.
    std::unique_ptr<TreeView> file = loaded.view(Page::File);
    // Row 1, NumberOfSections, is neither a flag nor an enumeration field.
    QVERIFY(modelOf(*file)->index(1, 1).data(Qt::ToolTipRole).toString().isEmpty());
}

// Generates main(), which creates the Qt application and runs every private slot of
// TestHeaderViews.
QTEST_MAIN(TestHeaderViews)
#include "tst_headerviews.moc"
