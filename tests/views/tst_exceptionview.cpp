// The exception directory page: the real x64 fixtures' functions against
// Debian's pefile, the notes and tooltips of crafted entries, what may be
// edited, and the rows that stand for what is missing.

#include "../peimage/edittestsupport.h"
#include "exceptionview.h"
#include "fixtures.h"
#include "pebuilder.h"
#include "truncatedrow.h"
#include "walklimits.h"

#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QStandardItemModel>
#include <QtTest>

namespace {

// The qualified call reaches QAbstractItemView's accessor directly, so no TreeView member that
// shares the name model can get in its way.
QAbstractItemModel* modelOf(TreeView& view)
{
    return view.QAbstractItemView::model();
}

// Collects the display text of one column for every top-level row, in row order. An empty model
// gives an empty list, which the tests compare against whole expected lists.
QStringList column(QAbstractItemModel* model, int column)
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row, column).data().toString();
    return texts;
}

// A built exception page. status is declared before view, so it is constructed first and destroyed
// last, and it outlives the view that setImage gave its address to.
struct Page {
    explicit Page(PeImage* image)
    {
        view.setImage(image, &status);
        view.rebuild();
    }
    QLabel status;
    ExceptionView view;
};

// One x64 function-table entry: the begin, end and unwind-data RVAs as three 32-bit fields, 12
// bytes in all, which is the stride the tests count entries by.
QByteArray runtimeFunction(quint32 begin, quint32 end, quint32 unwind)
{
    return le32(begin) + le32(end) + le32(unwind);
}

// PE32+ with .pdata at RVA 0x2000 (file 0x600, the end of the file) holding
// `table`, an EHANDLER UNWIND_INFO at 0x1100 (frame RBP at 0x20, handler
// 0x1180) and a CHAININFO one at 0x1120.
PeBuilder x64Image(const QByteArray& table, quint32 declaredSize)
{
    // The .pdata section spans RVA 0x2000 to 0x3000 in memory but carries only 0x200 raw bytes at
    // file 0x600, so no RVA from 0x2200 up has bytes in the file. declaredSize is set apart from
    // the table's length so that tests can declare more or fewer bytes than the table holds.
    PeBuilder builder(PeBuilder::Format::Pe32Plus);
    builder.addSection(".pdata", 0x2000, 0x1000, 0x200, 0x600, PeBuilder::dataCharacteristics, table)
        .setDataDirectory(IMAGE_DIRECTORY_ENTRY_EXCEPTION, 0x2000, declaredSize)
        .putBytesAtRva(0x1100, QByteArray("\x09\x04\x02\x25\x04\x52\x01\x50", 8) + le32(0x1180))
        .putBytesAtRva(0x1120,
                       QByteArray("\x21\x00\x01\x00\x00\x00\x00\x00", 8) + runtimeFunction(0x1000, 0x1010, 0x1100));
    // Returned by value and not yet built, so callers can still override the directory or add
    // bytes before build().
    return builder;
}

} // namespace

class TestExceptionView : public QObject {
    Q_OBJECT
private slots:
    void fixtureAgreesWithPefile();
    void notesTooltipsAndEdits();
    void arm64Notes();
    void rowsForWhatIsMissing_data();
    void rowsForWhatIsMissing();
    void everyCorpusFileBuilds();
};

// The view's rows must match what pefile prints for the same fixture, line for line and in number,
// in the same text form: the two directory fields, then each function's begin address and note.
void TestExceptionView::fixtureAgreesWithPefile()
{
    const QString path = fixturePath(QStringLiteral("exports64.dll"));
    const char* script = R"(
import pefile, sys
pe = pefile.PE(sys.argv[1])
d = pe.OPTIONAL_HEADER.DATA_DIRECTORY[3]
print('VirtualAddress %x' % d.VirtualAddress)
print('Size %x' % d.Size)
flags = {0: '无', 1: 'EHANDLER', 2: 'UHANDLER', 3: 'EHANDLER|UHANDLER', 4: 'CHAININFO'}
for i, e in enumerate(pe.DIRECTORY_ENTRY_EXCEPTION):
    s, u = e.struct, e.unwindinfo
    section = pe.get_section_by_rva(s.BeginAddress).Name.rstrip(b'\0').decode()
    print('函数 %d %x 结束: %x  展开信息: %x  节: %s  展开码: %d  标志: %s' % (
        i, s.BeginAddress, s.EndAddress, s.UnwindData, section, u.CountOfCodes, flags[u.Flags]))
)";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    QVERIFY(python.waitForFinished(60000));
    // A non-zero exit, as when pefile cannot be imported, fails with its stderr rather than
    // comparing against empty output.
    if (python.exitCode() != 0)
        QFAIL(qPrintable(QStringLiteral("Debian's python3-pefile is not available: ") +
                         QString::fromLocal8Bit(python.readAllStandardError())));
    const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);

    ImagePtr image(new PeImage(path));
    Page page(image.get());
    QAbstractItemModel* model = modelOf(page.view);
    QStringList shown;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString name = model->index(row, 0).data().toString();
        const QString value = model->index(row, 1).data().toString();
        // The first two rows are the directory's VirtualAddress and Size, with a name and a value
        // only. Each function row adds its note column, as the script's lines do.
        shown << (row < 2 ? QStringLiteral("%1 %2").arg(name, value)
                          : QStringLiteral("%1 %2 %3").arg(name, value, model->index(row, 2).data().toString()));
    }
    QCOMPARE(shown, lines);
    // Guards against agreeing on an almost empty table: besides the two directory lines there must
    // be at least nine function lines.
    QVERIFY(lines.size() > 10);
}

void TestExceptionView::notesTooltipsAndEdits()
{
    // Entry 2's UNWIND_INFO lies beyond the end of the file; entry 3 shares
    // another entry's unwind data.
    const QByteArray table = runtimeFunction(0x1000, 0x1010, 0x1100) + runtimeFunction(0x1010, 0x1020, 0x1120) +
                             runtimeFunction(0x1020, 0x1030, 0x2800) + runtimeFunction(0x1030, 0x1040, 0x200D);
    // The declared size is 4 * 12 + 5 = 53 bytes: four whole entries and five bytes left over. The
    // Size row's note reports these as 4 entries and 5 spare bytes.
    ImagePtr image = imageOf(x64Image(table, 4 * 12 + 5).build());
    Page page(image.get());
    QAbstractItemModel* model = modelOf(page.view);
    QCOMPARE(column(model, 0), (QStringList{"VirtualAddress", "Size", "函数 0", "函数 1", "函数 2", "函数 3"}));
    QCOMPARE(model->index(1, 2).data().toString(), QStringLiteral("异常表的字节数  4项  多余5字节"));
    QCOMPARE(model->index(2, 1).data().toString(), QStringLiteral("1000"));
    QCOMPARE(model->index(2, 2).data().toString(),
             QStringLiteral("结束: 1010  展开信息: 1100  节: .text  展开码: 2  标志: EHANDLER"));
    // The unwind data at RVA 0x1100 lies at file offset 0x500, since the builder's first section
    // puts RVA 0x1000 at file 0x400. The tooltip shows that offset first.
    QCOMPARE(model->index(2, 0).data(Qt::ToolTipRole).toString(),
             QStringLiteral("展开信息偏移: 500  版本: 1  序言: 4字节  帧寄存器: RBP (偏移 20)  异常处理程序: 1180"));
    QCOMPARE(model->index(3, 2).data().toString(),
             QStringLiteral("结束: 1020  展开信息: 1120  节: .text  展开码: 1  标志: CHAININFO"));
    QVERIFY(model->index(3, 1).data(Qt::ToolTipRole).toString().endsWith(QStringLiteral("链接的函数: 1000")));
    // Entry 2's unwind RVA 0x2800 falls inside .pdata's 0x1000 virtual bytes but past its 0x200
    // raw ones. So the code count and flags show -, and the tooltip says the data is not in the
    // file.
    QCOMPARE(model->index(4, 2).data().toString(),
             QStringLiteral("结束: 1030  展开信息: 2800  节: .text  展开码: -  标志: -"));
    QCOMPARE(model->index(4, 2).data(Qt::ToolTipRole).toString(), QStringLiteral("展开信息不在文件中"));
    // RVA 0x200D lies within the 12-byte entry that starts at 0x200C (entry 1, at 0x2000 + 12),
    // and that is the entry the tooltip names.
    QCOMPARE(model->index(5, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("展开信息与RVA 200c处的函数项共用"));

    // A function's row says where its entry is, and is not edited.
    emit page.view.pressed(model->index(3, 0));
    // Entry 1 is 12 bytes at file 0x600 + 12 = 0x60c, and it is shown on row 3.
    QCOMPARE(page.status.text(), QStringLiteral("12字节   偏移: 60c   3行"));
    QVERIFY(!(model->index(3, 1).flags() & Qt::ItemIsEditable));
    // The directory's fields are.
    QVERIFY(model->setData(model->index(1, 1), QStringLiteral("18")));
    QCOMPARE(page.status.text(), QStringLiteral("保存成功"));
    page.view.refresh();
    QCOMPARE(modelOf(page.view)->rowCount(), 4);
}

void TestExceptionView::arm64Notes()
{
    PeBuilder builder(PeBuilder::Format::Pe32Plus);
    // The second word packs flag 1 into its low two bits and 0x12 into the bits above. The page
    // shows this as a function length of 0x48 (0x12 * 4) and an end of 0x1000 + 0x48 = 0x1048. The
    // next entry's word 0x1180 has its low bits zero and is shown as an unwind-info RVA. Size 16
    // covers both 8-byte entries.
    builder.setMachine(IMAGE_FILE_MACHINE_ARM64)
        .addSection(".pdata", 0x2000, 0x200, 0x200, 0x600, PeBuilder::dataCharacteristics,
                    le32(0x1000) + le32((0x12u << 2) | 1u) + le32(0x1100) + le32(0x1180))
        .setDataDirectory(IMAGE_DIRECTORY_ENTRY_EXCEPTION, 0x2000, 16);
    ImagePtr image = imageOf(builder.build());
    Page page(image.get());
    QAbstractItemModel* model = modelOf(page.view);
    QCOMPARE(model->rowCount(), 4);
    QCOMPARE(model->index(2, 2).data().toString(), QStringLiteral("结束: 1048  函数长度: 48  标志: 1  节: .text"));
    QCOMPARE(model->index(3, 2).data().toString(), QStringLiteral("展开信息: 1180  节: .text"));
    emit page.view.pressed(model->index(3, 0));
    // ARM64 entries here are 8 bytes, so entry 1 sits at 0x600 + 8 = 0x608.
    QCOMPARE(page.status.text(), QStringLiteral("8字节   偏移: 608   3行"));
}

void TestExceptionView::rowsForWhatIsMissing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("no directory") << PeBuilder(PeBuilder::Format::Pe32Plus).build() << QStringList{"无异常表"};
    // Without Pe32Plus the two directory fields are still shown, but the table is not read, and
    // one note row takes its place.
    QTest::newRow("i386") << PeBuilder().setDataDirectory(IMAGE_DIRECTORY_ENTRY_EXCEPTION, 0x1000, 0x30).build()
                          << QStringList{"VirtualAddress", "Size", "此机器类型的异常表格式未解析"};
    // RVA 0x9000 lies in no section of this image, so a single note row follows the fields.
    QTest::newRow("in no section")
        << x64Image({}, 12).setDataDirectory(IMAGE_DIRECTORY_ENTRY_EXCEPTION, 0x9000, 12).build()
        << QStringList{"VirtualAddress", "Size", "异常表不在任何节中"};
    // The table starts 12 bytes before RVA 0x2200, where .pdata's raw data ends, and declares five
    // entries. Only entry 0 is in the file, and one row sums up the other four.
    PeBuilder pastTheEnd = x64Image({}, 5 * 12);
    pastTheEnd.setDataDirectory(IMAGE_DIRECTORY_ENTRY_EXCEPTION, 0x2200 - 12, 5 * 12)
        .putBytesAtRva(0x2200 - 12, runtimeFunction(0x1000, 0x1010, 0x1100));
    QTest::newRow("entries past the file")
        << pastTheEnd.build() << QStringList{"VirtualAddress", "Size", "函数 0", "……(其余4项不在文件中)"};
}

void TestExceptionView::rowsForWhatIsMissing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, names);
    ImagePtr image = imageOf(bytes);
    Page page(image.get());
    QCOMPARE(column(modelOf(page.view), 0), names);
    // Those rows are no field: pressed, they say nothing.
    page.status.clear();
    // Presses the last row, which is the one that stands for what is missing.
    emit page.view.pressed(modelOf(page.view)->index(names.size() - 1, 0));
    QCOMPARE(page.status.text(), QString());
}

void TestExceptionView::everyCorpusFileBuilds()
{
    QDir corpus(corpusDir());
    int built = 0;
    for (const QString& name : corpus.entryList(QDir::Files, QDir::Name)) {
        ImagePtr image(new PeImage(corpus.filePath(name)));
        // Files that could not be loaded into a buffer are skipped and not counted.
        if (!image->fileBuffer())
            continue;
        Page page(image.get());
        QAbstractItemModel* model = modelOf(page.view);
        QVERIFY2(model->rowCount() > 0, qPrintable(name));
        // Pressing the last row, whatever kind of row it is, must work on every corpus file that
        // loads.
        emit page.view.pressed(model->index(model->rowCount() - 1, 0));
        ++built;
    }
    // More than 200 built files show that the corpus directory was found, so the loop did not pass
    // over nothing.
    QVERIFY(built > 200);
}

QTEST_MAIN(TestExceptionView)
#include "tst_exceptionview.moc"
