// The TLS page: the directory's fields and its callbacks against Debian's
// pefile on the real fixtures, a file without TLS, and hostile arrays.

#include "../peimage/edittestsupport.h"
#include "fixtures.h"
#include "pebuilder.h"
#include "tlsview.h"
#include "truncatedrow.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QStandardItemModel>
#include <QTimer>
#include <QtTest>

namespace {

// Checks the TLS page against an independent reading and against crafted images. For each real
// fixture, a Python script using pefile prints the six directory fields and then each callback's
// VA, RVA and file offset. The view's rows are reshaped into the same lines and compared. Crafted
// images from withTls put the directory at RVA 0x1100 and the callback array at RVA 0x1180, and
// the expected offsets assume .text starts at file offset 0x400 (RVA 0x1020 lands at 0x420). Every
// test builds its view through Page, which gives it a status label before rebuilding, and reads
// the model through modelOf.
QAbstractItemModel* modelOf(TreeView& view)
{
    return view.QAbstractItemView::model();
}

// Collects the display text of one column for every top-level row, in row order; an empty model
// gives an empty list.
QStringList column(QAbstractItemModel* model, int column)
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row, column).data().toString();
    return texts;
}

struct Page {
    // The label must be handed over before rebuild so that presses and edits during the test have
    // somewhere to report.
    explicit Page(PeImage* image)
    {
        view.setImage(image, &status);
        view.rebuild();
    }
    // Declared before view, so the label is built first and destroyed last, outliving the view
    // that points at it.
    QLabel status;
    TlsView view;
};

// A PE32 image with a TLS directory at RVA 0x1100 whose callback array at
// VA 0x401180 holds `callbacks` (no terminator is written: the array ends
// where the zero bytes after it begin, or at the end of the file, 0x80 bytes
// on).
PeBuilder withTls(const QVector<quint32>& callbacks)
{
    PeBuilder builder;
    QByteArray array;
    for (const quint32 callback : callbacks)
        array += le32(callback);
    // The six dwords are StartAddressOfRawData, EndAddressOfRawData, AddressOfIndex,
    // AddressOfCallBacks (VA 0x401180, so RVA 0x1180 once the 0x400000 base is taken off),
    // SizeOfZeroFill and Characteristics, whose 0x00500000 sets the 16-byte alignment code.
    builder
        .putBytesAtRva(0x1100,
                       le32(0x401300) + le32(0x401310) + le32(0x401320) + le32(0x401180) + le32(0) + le32(0x00500000))
        .putBytesAtRva(0x1180, array)
        .setDataDirectory(IMAGE_DIRECTORY_ENTRY_TLS, 0x1100, 24);
    return builder;
}

} // namespace

class TestTlsView : public QObject {
    Q_OBJECT
private slots:
    void fixturesAgreeWithPefile_data();
    void fixturesAgreeWithPefile();
    void fieldsAndCallbacksOfACraftedImage();
    void characteristicsNameTheirFlags_data();
    void characteristicsNameTheirFlags();
    void withoutTlsSaysSo();
    void callbackMenuAsksForItsCode();
    void arrayRunningToTheEndOfTheFileEnds();
};

void TestTlsView::fixturesAgreeWithPefile_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::newRow("PE32") << "hello32.exe";
    QTest::newRow("PE32+") << "hello64.exe";
}

void TestTlsView::fixturesAgreeWithPefile()
{
    QFETCH(QString, fixture);
    const QString path = fixturePath(fixture);
    // The callback loop mirrors the loader's rule: it reads pointer-sized entries (8 bytes for
    // PE32+, whose magic is 0x20b, otherwise 4) until the first zero, and prints each one's VA,
    // its RVA (VA minus ImageBase) and its file offset, all in lowercase hex without a prefix.
    const char* script = R"(
import pefile, sys
pe = pefile.PE(sys.argv[1])
tls = pe.DIRECTORY_ENTRY_TLS.struct
for name in ("StartAddressOfRawData", "EndAddressOfRawData", "AddressOfIndex", "AddressOfCallBacks",
             "SizeOfZeroFill", "Characteristics"):
    print(name, format(getattr(tls, name), "x"))
base = pe.OPTIONAL_HEADER.ImageBase
rva = tls.AddressOfCallBacks - base
size = 8 if pe.PE_TYPE == 0x20b else 4
while True:
    va = pe.get_qword_at_rva(rva) if size == 8 else pe.get_dword_at_rva(rva)
    if not va:
        break
    print("callback", format(va, "x"), format(va - base, "x"), format(pe.get_offset_from_rva(va - base), "x"))
    rva += size
)";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    QVERIFY(python.waitForFinished(60000));
    // A non-zero exit usually means pefile could not be imported, so stderr is put into the
    // failure message instead of comparing against empty output.
    if (python.exitCode() != 0)
        QFAIL(qPrintable(QStringLiteral("Debian's python3-pefile is not available: ") +
                         QString::fromLocal8Bit(python.readAllStandardError())));
    const QStringList lines = QString::fromLatin1(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);

    ImagePtr image(new PeImage(path));
    Page page(image.get());
    QAbstractItemModel* model = modelOf(page.view);
    QStringList shown;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString name = model->index(row, 0).data().toString();
        const QString value = model->index(row, 1).data().toString();
        // Callback rows carry their RVA and offset only in the note column; every other row is
        // compared as name plus value.
        if (name.startsWith(QLatin1String("CallBack"))) {
            // "RVA: x   偏移: y   节: .text"
            const QStringList note = model->index(row, 2).data().toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // Split on spaces, the note reads RVA-label, RVA, offset-label, offset, section-label,
            // section, so entries 1 and 3 are the RVA and the offset.
            shown << QStringLiteral("callback %1 %2 %3").arg(value, note.value(1), note.value(3));
        } else {
            shown << QStringLiteral("%1 %2").arg(name, value);
        }
    }
    QCOMPARE(shown, lines);
    // Keeps the comparison from passing vacuously on a fixture whose callback array is empty.
    QVERIFY(lines.filter(QStringLiteral("callback")).size() >= 1);
}

void TestTlsView::fieldsAndCallbacksOfACraftedImage()
{
    ImagePtr image = imageOf(withTls({0x401010, 0x401020}).build());
    Page page(image.get());
    QAbstractItemModel* model = modelOf(page.view);
    // Six field rows always come first, followed by one CallBack[n] row per array entry.
    QCOMPARE(column(model, 0),
             (QStringList{"StartAddressOfRawData", "EndAddressOfRawData", "AddressOfIndex", "AddressOfCallBacks",
                          "SizeOfZeroFill", "Characteristics", "CallBack[0]", "CallBack[1]"}));
    QCOMPARE(model->index(5, 2).data().toString(), QStringLiteral("对齐: 16字节"));
    // Callback 0x401020 minus the 0x400000 base gives RVA 0x1020, which lies 0x20 into .text and
    // so at file offset 0x420.
    QCOMPARE(model->index(7, 2).data().toString(), QStringLiteral("RVA: 1020   偏移: 420   节: .text"));
    // The rows are fields like any other: pressed, they say where they are.
    emit page.view.pressed(model->index(7, 0));
    // Row 7 is the second array slot, at RVA 0x1184 and therefore file offset 0x584, and it is 4
    // bytes wide in a PE32 image.
    QCOMPARE(page.status.text(), QStringLiteral("4字节   偏移: 584   7行"));
    QVERIFY(model->setData(model->index(3, 1), QStringLiteral("401184")));
    QCOMPARE(page.status.text(), QStringLiteral("保存成功"));
    // AddressOfCallBacks is the fourth dword of the directory, at RVA 0x110C, which is file offset
    // 0x50C.
    QCOMPARE(u32At(bytesOf(*image), 0x50C), 0x401184u);
}

void TestTlsView::callbackMenuAsksForItsCode()
{
    // 0x500000 is a VA that lies outside the image, so that callback must not be offered for
    // disassembly.
    ImagePtr image = imageOf(withTls({0x401010, 0x500000}).build());
    Page page(image.get());
    page.view.resize(600, 400);
    page.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page.view));
    QAbstractItemModel* model = modelOf(page.view);
    QSignalSpy asked(&page.view, &TreeView::disassembleRequested);
    // A callback inside the image, one outside it, a field of the directory.
    const struct {
        int row;
        QStringList offered;
    } cases[] = {{6, {"复制", "反汇编"}}, {7, {"复制"}}, {3, {"复制"}}};
    for (const auto& c : cases) {
        QStringList offered;
        // onShowMenu blocks while the popup is open, so this zero-delay timer runs inside the
        // menu's own event loop, where it records the offered actions and closes the menu.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            for (QAction* action : menu->actions()) {
                offered << action->text();
                if (action->text() == QStringLiteral("反汇编"))
                    action->trigger();
            }
            menu->close();
        });
        page.view.onShowMenu(page.view.visualRect(model->index(c.row, 0)).center());
        QCOMPARE(offered, c.offered);
    }
    // Only row 6 offers disassembly, so exactly one request is expected, carrying the callback's
    // RVA and not its VA.
    QCOMPARE(asked.count(), 1);
    QCOMPARE(asked.first().first().value<quint32>(), quint32(0x1010));
}

void TestTlsView::characteristicsNameTheirFlags_data()
{
    QTest::addColumn<quint32>("characteristics");
    QTest::addColumn<QString>("note");
    // Bits 20 to 23 hold the alignment code: 5 means 2^(5-1) = 16 bytes, 0 means none is given,
    // and 15 is outside the defined codes.
    QTest::newRow("alignment only") << 0x00500000u << "对齐: 16字节";
    QTest::newRow("alignment and SCALE_INDEX") << 0x00500001u << "对齐: 16字节 [SCALE_INDEX]";
    QTest::newRow("no alignment") << 0x00000001u << "对齐: 未指定 [SCALE_INDEX]";
    QTest::newRow("unnamed bits") << 0x80000008u << "对齐: 未指定 [0x8 | 0x80000000]";
    QTest::newRow("invalid alignment alone") << 0x00F00000u << "对齐: 无效(15)";
}

// The note says the alignment, then names the other bits set.
void TestTlsView::characteristicsNameTheirFlags()
{
    QFETCH(quint32, characteristics);
    QFETCH(QString, note);
    // Offset 0x14 into the directory is Characteristics, so this overwrites the 0x00500000 that
    // withTls wrote there; with no callbacks, the directory's six rows are the only ones.
    ImagePtr image = imageOf(withTls({}).putRva32(0x1114, characteristics).build());
    Page page(image.get());
    QAbstractItemModel* model = modelOf(page.view);
    QCOMPARE(model->index(5, 0).data().toString(), QStringLiteral("Characteristics"));
    QCOMPARE(model->index(5, 2).data().toString(), note);
}

void TestTlsView::withoutTlsSaysSo()
{
    ImagePtr image = imageOf(PeBuilder().build());
    Page page(image.get());
    QCOMPARE(column(modelOf(page.view), 0), QStringList{"无TLS表"});
    // A directory in no section is not read from the DOS header.
    ImagePtr outside = imageOf(PeBuilder().setDataDirectory(IMAGE_DIRECTORY_ENTRY_TLS, 0x9000, 24).build());
    Page outsidePage(outside.get());
    QCOMPARE(column(modelOf(outsidePage.view), 0), QStringList{"TLS表不在任何节中"});
}

void TestTlsView::arrayRunningToTheEndOfTheFileEnds()
{
    // 0x20 non-zero entries up to the last byte of .text and of the file,
    // no terminator.
    ImagePtr image = imageOf(withTls(QVector<quint32>(0x20, 0x401000)).build());
    // The array begins at file offset 0x580, so 0x20 dwords fill exactly the last 0x80 bytes, and
    // the scan has to stop at the end of the file without finding a zero entry.
    QCOMPARE(image->fileSize(), qint64(0x600));
    Page page(image.get());
    QAbstractItemModel* model = modelOf(page.view);
    QCOMPARE(model->rowCount(), 6 + 0x20);
    QCOMPARE(model->index(model->rowCount() - 1, 0).data().toString(), QStringLiteral("CallBack[31]"));
}

QTEST_MAIN(TestTlsView)
#include "tst_tlsview.moc"
