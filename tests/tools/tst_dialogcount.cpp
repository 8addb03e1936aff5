#include "dialogcount.h"
#include "peimage.h"

#include "fixtures.h"
#include "formstate.h"
#include "pebuilder.h"

#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtEndian>
#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

const QString editedStyle = QStringLiteral(" QLineEdit  { background-color: rgb(255, 255, 255); }");
const QString idleStyle = QStringLiteral(" QLineEdit  { background-color: rgb(240, 240, 240); }");
const QString dataShownStyle =
    QStringLiteral(" QLineEdit  { background-color: rgb(240, 240, 240); color : rgb(120,120,120); }");

// Raw data whose every byte tells where it lies, so a wrong offset shows.
QByteArray pattern(int size, quint8 seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(quint8(seed + i * 7));
    return bytes;
}

// PE32 at 0x400000, file size 0xa00:
//   .text     VA 0x1000  raw 0x200 at 0x400
//   .rdata12  VA 0x2000  raw 0x200 at 0x600  (virtual size 0x1041: memory past the raw data)
//   .data     VA 0x3000  raw 0x200 at 0x800
// The eight-byte name is followed by VirtualSize, whose first byte is 'A'.
PeBuilder threeSections()
{
    PeBuilder builder;
    builder.setImageBase(0x400000).setSectionAlignment(0x1000).setFileAlignment(0x200).clearSections();
    builder.addSection(".text", 0x1000, 0x200, 0x200, 0x400, PeBuilder::codeCharacteristics, pattern(0x200, 0x11));
    builder.addSection(".rdata12", 0x2000, 0x1041, 0x200, 0x600, PeBuilder::dataCharacteristics, pattern(0x200, 0x22));
    builder.addSection(".data", 0x3000, 0x200, 0x200, 0x800, PeBuilder::dataCharacteristics, pattern(0x200, 0x33));
    return builder;
}

QString hex(quint64 value)
{
    return QString::number(value, 16);
}

// A calculator on its own image, driven through key and mouse events.
struct Calculator {
    explicit Calculator(const QByteArray& bytes) : image(PeImage::fromBytes(bytes))
    {
        dialog = std::make_unique<DialogCount>(nullptr, image.get());
        dialog->show();
    }

    QLineEdit* line(const QString& name) const { return dialog->findChild<QLineEdit*>(name); }
    QPushButton* button(const QString& name) const { return dialog->findChild<QPushButton*>(name); }
    QString text(const QString& name) const { return line(name)->text(); }
    QString data() const { return line("line_data")->displayText(); }

    void type(const QString& name, const QString& keys) const { QTest::keyClicks(line(name), keys); }
    void enter(const QString& name) const { QTest::keyClick(line(name), Qt::Key_Return); }
    void click(const QString& name) const { QTest::mouseClick(button(name), Qt::LeftButton); }
    // The user selects the line's text, types an address over it and presses Enter.
    void compute(const QString& name, const QString& keys) const
    {
        QTest::keyClick(line(name), Qt::Key_A, Qt::ControlModifier);
        type(name, keys);
        enter(name);
    }
    // The user clicks into the data line (cursor at the first digit) and types over it.
    void typeData(const QString& digits) const
    {
        QLineEdit* data = line("line_data");
        QTest::mouseClick(data, Qt::LeftButton, Qt::NoModifier, QPoint(1, data->height() / 2));
        QTest::keyClick(data, Qt::Key_Home);
        QTest::keyClicks(data, digits);
    }

    QByteArray buffer() const
    {
        return QByteArray(reinterpret_cast<const char*>(image->fileBuffer()), int(image->fileSize()));
    }

    std::unique_ptr<PeImage> image;
    std::unique_ptr<DialogCount> dialog;
};

// Everything a user can leave behind in a calculator: an address computed,
// bytes typed over the data, another address line begun, a stamp typed on
// the time tab, which stays shown.
void useEverything(const Calculator& calc)
{
    calc.compute("line_raw", "8a0");
    calc.typeData("1234");
    calc.type("line_rva", "1");
    calc.dialog->findChild<QTabWidget*>("tabWidget")->setCurrentIndex(1);
    calc.line("line_stampHex")->selectAll();
    calc.type("line_stampHex", "5e0be100");
    QVERIFY(!calc.line("line_rva")->styleSheet().isEmpty());
}

// A heap copy of `bytes` for PeImage::replaceBuffer, which takes ownership.
quint8* heapCopy(const QByteArray& bytes)
{
    auto* copy = static_cast<quint8*>(std::malloc(size_t(bytes.size())));
    std::memcpy(copy, bytes.constData(), size_t(bytes.size()));
    return copy;
}

} // namespace

class TestDialogCount : public QObject {
    Q_OBJECT
private slots:
    void timeTab_data();
    void timeTab();
    void followsAnEditMadeElsewhere();
    void formAndReference_data();
    void formAndReference();
    void conversion_data();
    void conversion();
    void editingMarksTheInputLine();
    void dataNearTheEnd_data();
    void dataNearTheEnd();
    void savesWhatIsShown_data();
    void savesWhatIsShown();
    void saveWithoutBytesShownWritesNothing();
    void refreshReloadsAndComputesAgain();
    void imageWithoutSections();
    void followsAReplacedBuffer();
    void realFixtures_data();
    void realFixtures();
    void anotherImageStartsOverAsANewCalculator();
    void withoutAnImageNothingIsTouched();
};

void TestDialogCount::formAndReference_data()
{
    QTest::addColumn<bool>("plus");
    QTest::addColumn<quint64>("imageBase");
    QTest::addColumn<quint32>("sectionAlignment");
    QTest::addColumn<quint32>("fileAlignment");
    QTest::newRow("PE32") << false << Q_UINT64_C(0x10000000) << 0x2000u << 0x400u;
    // The full 64-bit field, not its low half.
    QTest::newRow("PE32+") << true << Q_UINT64_C(0x7ff612340000) << 0x1000u << 0x200u;
}

void TestDialogCount::formAndReference()
{
    QFETCH(bool, plus);
    QFETCH(quint64, imageBase);
    QFETCH(quint32, sectionAlignment);
    QFETCH(quint32, fileAlignment);
    PeBuilder builder(plus ? PeBuilder::Format::Pe32Plus : PeBuilder::Format::Pe32);
    builder.setImageBase(imageBase).setSectionAlignment(sectionAlignment).setFileAlignment(fileAlignment);
    Calculator calc(builder.build());

    QCOMPARE(calc.dialog->objectName(), QStringLiteral("DialogCount"));
    QCOMPARE(calc.dialog->windowTitle(), QStringLiteral("Count Address"));
    QCOMPARE(calc.dialog->size(), QSize(365, 360));
    QCOMPARE(calc.dialog->minimumSize(), calc.dialog->maximumSize());
    auto* tabs = calc.dialog->findChild<QTabWidget*>("tabWidget");
    QVERIFY(tabs);
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(0), QStringLiteral("计算地址"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("计算时间"));
    QCOMPARE(tabs->currentIndex(), 0);
    for (const char* name : {"btn_count", "btn_push", "btn_close", "btn_saveData"})
        QVERIFY2(calc.button(name) && !calc.button(name)->autoDefault(), name);

    QCOMPARE(calc.text("line_imagebase"), hex(imageBase));
    QCOMPARE(calc.text("line_sectionAlign"), hex(sectionAlignment));
    QCOMPARE(calc.text("line_fileAlign"), hex(fileAlignment));

    // Before any computation.
    for (const char* name : {"line_va", "line_rva", "line_raw", "line_sectionIndex"})
        QVERIFY2(calc.text(name).isEmpty(), name);
    QVERIFY(!calc.line("line_data")->isEnabled());
    QCOMPARE(calc.line("line_data")->inputMask(), QStringLiteral("HH HH HH HH HH HH HH HH"));

    // The validator keeps out what is neither a hex digit nor 's'; 16 characters at most.
    calc.type("line_va", "12g-Zs34");
    QCOMPARE(calc.text("line_va"), QStringLiteral("12s34"));
    calc.type("line_rva", "123456789abcdef0123");
    QCOMPARE(calc.text("line_rva"), QStringLiteral("123456789abcdef0"));

    // "关闭" hides the dialog; shown again it keeps its lines.
    QTest::mouseClick(calc.button("btn_close"), Qt::LeftButton);
    QVERIFY(!calc.dialog->isVisible());
    calc.dialog->show();
    QCOMPARE(calc.text("line_rva"), QStringLiteral("123456789abcdef0"));
}

void TestDialogCount::conversion_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("viaButton");
    QTest::addColumn<QString>("va");
    QTest::addColumn<QString>("rva");
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("section");

    auto row = [](const char* name, const char* line, const char* typed, bool viaButton, const char* va,
                  const char* rva, const char* raw, const char* section) {
        QTest::newRow(name) << QString(line) << QString(typed) << viaButton << QString(va) << QString(rva)
                            << QString(raw) << QString(section);
    };
    row("VA below the base", "line_va", "3FFFFF", false, "3fffff", "0", "0", "[] [0/3]");
    row("VA in the headers", "line_va", "400100", true, "400100", "100", "0", "[] [0/3]");
    row("VA in .text", "line_va", "00401010", false, "401010", "1010", "410", "[.text] [1/3]");
    row("VA past the raw data", "line_va", "402300", false, "402300", "2300", "0", "[] [0/3]");
    row("VA last byte", "line_va", "4031FF", true, "4031ff", "31ff", "9ff", "[.data] [3/3]");
    row("VA at the limit", "line_va", "403200", false, "403200", "0", "0", "[] [0/3]");

    row("RVA in the headers", "line_rva", "100", false, "0", "100", "0", "[] [0/3]");
    row("RVA eight-character name", "line_rva", "2010", false, "402010", "2010", "610", "[.rdata12] [2/3]");
    row("RVA past the raw data", "line_rva", "2300", true, "402300", "2300", "0", "[] [0/3]");
    row("RVA at the end", "line_rva", "3200", false, "0", "3200", "0", "[] [0/3]");
    row("RVA beyond 32 bits", "line_rva", "100001000", false, "0", "100001000", "0", "[] [0/3]");
    row("RVA 's' counts as 0", "line_rva", "s", false, "0", "0", "0", "[] [0/3]");

    row("offset in the headers", "line_raw", "100", false, "400000", "0", "100", "[] [0/3]");
    row("offset in .data", "line_raw", "8A0", true, "4030a0", "30a0", "8a0", "[.data] [3/3]");
    row("offset equal to the file size", "line_raw", "a00", false, "0", "0", "a00", "[] [0/3]");
    // Cut to 32 bits it would be 0x400, inside .text.
    row("offset beyond 32 bits", "line_raw", "100000400", false, "0", "0", "100000400", "[] [0/3]");
}

void TestDialogCount::conversion()
{
    QFETCH(QString, line);
    QFETCH(QString, typed);
    QFETCH(bool, viaButton);
    QFETCH(QString, va);
    QFETCH(QString, rva);
    QFETCH(QString, raw);
    QFETCH(QString, section);
    const QByteArray bytes = threeSections().build();
    QCOMPARE(bytes.size(), 0xa00);
    Calculator calc(bytes);

    calc.type(line, typed);
    if (viaButton)
        calc.click("btn_count");
    else
        calc.enter(line);

    QCOMPARE(calc.text("line_va"), va);
    QCOMPARE(calc.text("line_rva"), rva);
    QCOMPARE(calc.text("line_raw"), raw);
    QCOMPARE(calc.text("line_sectionIndex"), section);

    const quint64 offset = raw.toULongLong(nullptr, 16);
    QLineEdit* data = calc.line("line_data");
    // An address with no raw data behind it shows offset 0 but none of the
    // DOS header's bytes: nothing typed there could be stored at offset 0.
    const bool noRawData = line != QLatin1String("line_raw") && offset == 0;
    if (offset < quint64(bytes.size()) && !noRawData) {
        QVERIFY(data->isEnabled());
        QCOMPARE(data->styleSheet(), dataShownStyle);
        QCOMPARE(calc.data().remove(' '), QString::fromLatin1(bytes.mid(int(offset), 8).toHex().toUpper()));
    } else {
        QVERIFY(!data->isEnabled());
        QCOMPARE(data->text().trimmed(), QStringLiteral("[end]"));
    }
}

void TestDialogCount::editingMarksTheInputLine()
{
    Calculator calc(threeSections().build());
    calc.compute("line_va", "401010");
    QCOMPARE(calc.text("line_raw"), QStringLiteral("410"));
    QCOMPARE(calc.line("line_va")->styleSheet(), editedStyle);

    // Typing into another line makes it the input: the others go grey and empty.
    calc.type("line_raw", "6");
    QCOMPARE(calc.text("line_raw"), QStringLiteral("4106"));
    QCOMPARE(calc.line("line_raw")->styleSheet(), editedStyle);
    for (const char* name : {"line_va", "line_rva"}) {
        QVERIFY2(calc.text(name).isEmpty(), name);
        QCOMPARE(calc.line(name)->styleSheet(), idleStyle);
    }
    QCOMPARE(calc.line("line_data")->styleSheet(), dataShownStyle);

    // The computation reads the offset line now; programmatic texts keep the mode.
    calc.line("line_raw")->setText(QStringLiteral("604"));
    calc.click("btn_count");
    QCOMPARE(calc.text("line_va"), QStringLiteral("402004"));
    QCOMPARE(calc.text("line_rva"), QStringLiteral("2004"));
    QCOMPARE(calc.text("line_raw"), QStringLiteral("604"));

    // Moving the cursor into the bytes marks them as being edited.
    QTest::mouseClick(calc.line("line_data"), Qt::LeftButton, Qt::NoModifier, QPoint(1, 5));
    QTest::keyClick(calc.line("line_data"), Qt::Key_Home);
    QCOMPARE(calc.line("line_data")->styleSheet(), editedStyle);
}

void TestDialogCount::dataNearTheEnd_data()
{
    QTest::addColumn<int>("fileSize");
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("shortened");

    const QByteArray bytes = threeSections().build();
    auto groups = [&bytes](int offset, int count) {
        QStringList digits;
        for (int i = 0; i < count; ++i)
            digits << QString::fromLatin1(bytes.mid(offset + i, 1).toHex().toUpper());
        return digits.join(' ');
    };
    auto row = [](const char* name, int fileSize, const char* raw, const QString& shown, bool shortened) {
        QTest::newRow(name) << fileSize << QString(raw) << shown << shortened;
    };
    row("eight left", 0xa00, "9f8", groups(0x9f8, 8), false);
    row("three left", 0xa00, "9fd", groups(0x9fd, 3) + QString(16, ' '), true);
    row("one left", 0xa00, "9ff", groups(0x9ff, 1) + QString(22, ' '), true);
    // .data's raw data runs past the end of a file cut at 0x900: only what lies inside shows.
    row("section cut by the file end", 0x900, "8fe", groups(0x8fe, 2) + QString(19, ' '), true);
}

void TestDialogCount::dataNearTheEnd()
{
    QFETCH(int, fileSize);
    QFETCH(QString, raw);
    QFETCH(QString, shown);
    QFETCH(bool, shortened);
    Calculator calc(threeSections().setFileSize(fileSize).build());

    QLoggingCategory::setFilterRules(QStringLiteral("quorvane.debug=true"));
    if (shortened)
        QTest::ignoreMessage(QtDebugMsg, ":  - 7 ");
    calc.compute("line_raw", raw);
    QCOMPARE(calc.text("line_sectionIndex"), QStringLiteral("[.data] [3/3]"));
    QVERIFY(calc.line("line_data")->isEnabled());
    QCOMPARE(calc.data(), shown);

    // At the file size nothing is left to show.
    calc.line("line_raw")->setText(hex(quint64(fileSize)));
    calc.enter("line_raw");
    QVERIFY(!calc.line("line_data")->isEnabled());
    QVERIFY(calc.data().startsWith(QStringLiteral("[end]")));
}

void TestDialogCount::savesWhatIsShown_data()
{
    QTest::addColumn<int>("fileSize");
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("shownAfter");

    auto row = [](const char* name, int fileSize, const char* raw, const char* typed, const QString& shownAfter) {
        QTest::newRow(name) << fileSize << QString(raw) << QString(typed) << QByteArray::fromHex(typed) << shownAfter;
    };
    row("DOS signature at 0", 0xa00, "0", "4D5A900003000000", "4D 5A 90 00 03 00 00 00");
    row("last eight bytes", 0xa00, "9f8", "0102030405060708", "01 02 03 04 05 06 07 08");
    row("file size - 3", 0xa00, "9fd", "ABCDEF", "AB CD EF" + QString(16, ' '));
    row("last byte of a cut section", 0x900, "8ff", "7E", "7E" + QString(22, ' '));
}

void TestDialogCount::savesWhatIsShown()
{
    QFETCH(int, fileSize);
    QFETCH(QString, raw);
    QFETCH(QString, typed);
    QFETCH(QByteArray, stored);
    QFETCH(QString, shownAfter);
    QByteArray expected = threeSections().setFileSize(fileSize).build();
    Calculator calc(expected);

    calc.compute("line_raw", raw);
    calc.typeData(typed);
    calc.click("btn_saveData");

    // Exactly the shown bytes change, in the order they are shown.
    expected.replace(int(raw.toUInt(nullptr, 16)), stored.size(), stored);
    QCOMPARE(calc.buffer(), expected);
    QCOMPARE(calc.data(), shownAfter);
    QCOMPARE(calc.line("line_data")->styleSheet(), dataShownStyle);
}

void TestDialogCount::saveWithoutBytesShownWritesNothing()
{
    const QByteArray bytes = threeSections().build();
    Calculator calc(bytes);

    // Nothing computed yet: the empty data line is not eight zero bytes for offset 0.
    calc.click("btn_saveData");
    QCOMPARE(calc.buffer(), bytes);

    calc.compute("line_raw", "a00");
    QLoggingCategory::setFilterRules(QStringLiteral("quorvane.debug=true"));
    QTest::ignoreMessage(QtDebugMsg, "超出范围");
    calc.click("btn_saveData");
    QCOMPARE(calc.buffer(), bytes);
    QVERIFY(calc.data().startsWith(QStringLiteral("[end]")));
}

void TestDialogCount::refreshReloadsAndComputesAgain()
{
    Calculator calc(threeSections().build());
    calc.compute("line_va", "401010");
    QCOMPARE(calc.text("line_raw"), QStringLiteral("410"));

    // An in-place header edit elsewhere; the main window's refresh reloads the reference only.
    const quint64 optional = quint64(calc.image->offsetOf(&calc.image->ntHeaders32()->OptionalHeader));
    const auto put32 = [&](size_t field, quint32 value) {
        QVERIFY(calc.image->writeBytes(optional + field, QByteArray(reinterpret_cast<const char*>(&value), 4)));
    };
    put32(offsetof(IMAGE_OPTIONAL_HEADER32, ImageBase), 0x500000);
    put32(offsetof(IMAGE_OPTIONAL_HEADER32, FileAlignment), 0x400);
    put32(offsetof(IMAGE_OPTIONAL_HEADER32, SectionAlignment), 0x2000);
    calc.dialog->loadReference();
    QCOMPARE(calc.text("line_imagebase"), QStringLiteral("500000"));
    QCOMPARE(calc.text("line_fileAlign"), QStringLiteral("400"));
    QCOMPARE(calc.text("line_sectionAlign"), QStringLiteral("2000"));
    QCOMPARE(calc.text("line_va"), QStringLiteral("401010"));
    QCOMPARE(calc.text("line_rva"), QStringLiteral("1010"));
    QCOMPARE(calc.text("line_raw"), QStringLiteral("410"));

    // "刷新" computes again from the VA line, now below the base.
    put32(offsetof(IMAGE_OPTIONAL_HEADER32, ImageBase), 0x600000);
    calc.click("btn_push");
    QCOMPARE(calc.text("line_imagebase"), QStringLiteral("600000"));
    QCOMPARE(calc.text("line_va"), QStringLiteral("401010"));
    QCOMPARE(calc.text("line_rva"), QStringLiteral("0"));
    QCOMPARE(calc.text("line_raw"), QStringLiteral("0"));
    QCOMPARE(calc.text("line_sectionIndex"), QStringLiteral("[] [0/3]"));

    calc.compute("line_rva", "1010");
    QCOMPARE(calc.text("line_va"), QStringLiteral("601010"));
    QCOMPARE(calc.text("line_raw"), QStringLiteral("410"));
}

void TestDialogCount::imageWithoutSections()
{
    PeBuilder builder;
    builder.clearSections();
    const QByteArray bytes = builder.build();
    Calculator calc(bytes);
    QVERIFY(calc.image->fileBuffer());
    QCOMPARE(calc.text("line_imagebase"), QStringLiteral("400000"));

    // Nothing lies beyond the base: every VA and RVA is out of range.
    calc.compute("line_va", "400000");
    QCOMPARE(calc.text("line_rva"), QStringLiteral("0"));
    QCOMPARE(calc.text("line_raw"), QStringLiteral("0"));
    QCOMPARE(calc.text("line_sectionIndex"), QStringLiteral("[] [0/0]"));
    // Offset 0 stands for "no raw data" here: the DOS header is not offered.
    QVERIFY(calc.data().startsWith(QStringLiteral("[end]")));
    QVERIFY(!calc.line("line_data")->isEnabled());

    calc.compute("line_rva", "0");
    QCOMPARE(calc.text("line_va"), QStringLiteral("0"));
    QCOMPARE(calc.text("line_raw"), QStringLiteral("0"));

    // An offset inside the file is in no section: RVA 0, VA the base.
    calc.compute("line_raw", "3c");
    QCOMPARE(calc.text("line_va"), QStringLiteral("400000"));
    QCOMPARE(calc.text("line_rva"), QStringLiteral("0"));
    QCOMPARE(calc.text("line_sectionIndex"), QStringLiteral("[] [0/0]"));
    QCOMPARE(calc.data().remove(' '), QString::fromLatin1(bytes.mid(0x3c, 8).toHex().toUpper()));
}

void TestDialogCount::followsAReplacedBuffer()
{
    const QByteArray original = threeSections().build();
    Calculator calc(original);
    calc.compute("line_raw", "9f8");
    QCOMPARE(calc.data().remove(' '), QString::fromLatin1(original.mid(0x9f8, 8).toHex().toUpper()));

    // A structural edit installs a new buffer with another base and other bytes;
    // the old one is freed, so any read of it is a sanitizer report.
    QByteArray rebased = threeSections().setImageBase(0x600000).putBytes(0x9f8, QByteArray(8, '\xee')).build();
    QVERIFY(calc.image->replaceBuffer(heapCopy(rebased), rebased.size()));
    calc.enter("line_raw");
    QCOMPARE(calc.text("line_imagebase"), QStringLiteral("600000"));
    QCOMPARE(calc.text("line_va"), QStringLiteral("6031f8"));
    QCOMPARE(calc.data(), QStringLiteral("EE EE EE EE EE EE EE EE"));

    // Saved after yet another replacement, the shown bytes go into the newest buffer.
    QVERIFY(calc.image->replaceBuffer(heapCopy(original), original.size()));
    calc.click("btn_saveData");
    QByteArray expected = original;
    expected.replace(0x9f8, 8, QByteArray(8, '\xee'));
    QCOMPARE(calc.buffer(), expected);

    // A shorter buffer: the kept offset now lies past the end.
    const QByteArray cut = original.left(0x900);
    QVERIFY(calc.image->replaceBuffer(heapCopy(cut), cut.size()));
    QLoggingCategory::setFilterRules(QStringLiteral("quorvane.debug=true"));
    QTest::ignoreMessage(QtDebugMsg, "超出范围");
    calc.click("btn_saveData");
    QCOMPARE(calc.buffer(), cut);
    calc.enter("line_raw");
    QVERIFY(calc.data().startsWith(QStringLiteral("[end]")));
    QCOMPARE(calc.text("line_va"), QStringLiteral("0"));
}

void TestDialogCount::realFixtures_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("PE32") << "hello32.exe";
    QTest::newRow("PE32+") << "hello64.exe";
}

void TestDialogCount::realFixtures()
{
    QFETCH(QString, file);
    const QByteArray bytes = readFile(fixturePath(file));
    QVERIFY(!bytes.isEmpty());
    const auto* raw = reinterpret_cast<const uchar*>(bytes.constData());
    const quint32 lfanew = qFromLittleEndian<quint32>(raw + 0x3c);
    const quint16 sections = qFromLittleEndian<quint16>(raw + lfanew + 6);
    const quint32 optional = lfanew + 24;
    const bool plus = qFromLittleEndian<quint16>(raw + optional) == 0x20b;
    const quint64 base =
        plus ? qFromLittleEndian<quint64>(raw + optional + 24) : qFromLittleEndian<quint32>(raw + optional + 28);
    const quint32 entry = qFromLittleEndian<quint32>(raw + optional + 16);
    Calculator calc(bytes);
    QCOMPARE(calc.text("line_imagebase"), hex(base));

    calc.compute("line_raw", "0");
    QCOMPARE(calc.data(), QStringLiteral("4D 5A 90 00 03 00 00 00"));
    QCOMPARE(calc.text("line_sectionIndex"), QStringLiteral("[] [0/%1]").arg(sections));

    calc.compute("line_va", hex(base + entry));
    QCOMPARE(calc.text("line_rva"), hex(entry));
    QCOMPARE(calc.text("line_sectionIndex"), QStringLiteral("[.text] [1/%1]").arg(sections));
    const quint64 offset = calc.text("line_raw").toULongLong(nullptr, 16);
    QVERIFY(offset > 0 && offset < quint64(bytes.size()));
    QCOMPARE(calc.data().remove(' '), QString::fromLatin1(bytes.mid(int(offset), 8).toHex().toUpper()));
}

void TestDialogCount::followsAnEditMadeElsewhere()
{
    Calculator calc(threeSections().build());
    calc.compute("line_raw", "8a0");
    const QString before = calc.data();
    // A page writes the bytes shown and the image base; the calculator is
    // told, not made anew.
    QVERIFY(calc.image->writeBytes(0x8a0, "\x12\x34"));
    const quint64 optional = quint64(calc.image->offsetOf(&calc.image->ntHeaders32()->OptionalHeader));
    QVERIFY(calc.image->writeBytes(optional + offsetof(IMAGE_OPTIONAL_HEADER32, ImageBase),
                                   QByteArray("\x00\x00\x50\x00", 4)));
    QCOMPARE(calc.data(), before);
    calc.dialog->setImage(calc.image.get());
    QVERIFY(calc.data().startsWith(QStringLiteral("12 34")));
    QCOMPARE(calc.text("line_imagebase"), QStringLiteral("500000"));
    QCOMPARE(calc.text("line_sectionIndex"), QStringLiteral("[.data] [3/3]"));
}

void TestDialogCount::timeTab_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("decimal");
    QTest::addColumn<QString>("utc");
    QTest::addColumn<QString>("note");
    const QString early = QStringLiteral("早于1990年：可能不是时间");
    const QString late = QStringLiteral("晚于当前时间：可能不是时间(可复现的构建在此存放哈希)");
    QTest::newRow("0") << "line_stampHex"
                       << "0"
                       << "0"
                       << "0"
                       << "1970-01-01 00:00:00" << early;
    QTest::newRow("7fffffff") << "line_stampHex"
                              << "7fffffff"
                              << "7fffffff"
                              << "2147483647"
                              << "2038-01-19 03:14:07" << late;
    QTest::newRow("ffffffff in decimal") << "line_stampDec"
                                         << "4294967295"
                                         << "ffffffff"
                                         << "4294967295"
                                         << "2106-02-07 06:28:15" << late;
    QTest::newRow("past 32 bits in decimal") << "line_stampDec"
                                             << "9999999999"
                                             << "ffffffff"
                                             << "9999999999"
                                             << "2106-02-07 06:28:15" << late;
    QTest::newRow("2020 in hex") << "line_stampHex"
                                 << "5e0be100"
                                 << "5e0be100"
                                 << "1577836800"
                                 << "2020-01-01 00:00:00" << QString();
}

void TestDialogCount::timeTab()
{
    QFETCH(QString, line);
    QFETCH(QString, typed);
    QFETCH(QString, hex);
    QFETCH(QString, decimal);
    QFETCH(QString, utc);
    QFETCH(QString, note);
    PeBuilder builder;
    Calculator calc(builder.build());
    // The image's own stamp is shown first.
    const quint32 own = calc.image->fileHeader()->TimeDateStamp;
    QCOMPARE(calc.text("line_stampHex"), QString::number(own, 16));

    calc.line(line)->selectAll();
    calc.type(line, typed);
    QCOMPARE(calc.text("line_stampHex"), hex);
    QCOMPARE(calc.text("line_stampDec"), decimal);
    QCOMPARE(calc.dialog->findChild<QDateTimeEdit*>("dateTime_utc")->text(), utc);
    QCOMPARE(calc.dialog->findChild<QLabel*>("label_stampNote")->text(), note);
    QCOMPARE(calc.text("line_stampLocal"), QDateTime::fromSecsSinceEpoch(qint64(hex.toUInt(nullptr, 16)), Qt::UTC)
                                               .toLocalTime()
                                               .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));

    calc.click("btn_stampPush");
    QCOMPARE(calc.text("line_stampHex"), QString::number(own, 16));
}

// The window keeps one calculator for every file it opens: given another
// image, the calculator shows what one made for that image shows, and
// computes alike.
void TestDialogCount::anotherImageStartsOverAsANewCalculator()
{
    Calculator used(threeSections().build());
    useEverything(used);
    Calculator made(readFile(fixturePath("hello64.exe")));
    used.dialog->setImage(made.image.get());
    QCOMPARE(formState(used.dialog.get()), formState(made.dialog.get()));
    for (const Calculator* calc : {&used, &made})
        calc->compute("line_rva", "1000");
    QCOMPARE(formState(used.dialog.get()), formState(made.dialog.get()));
}

// Without an image (the window's next file did not open) the calculator
// shows what one made without an image shows, and nothing it offers reaches
// the image it had, which is freed here as the window frees it.
void TestDialogCount::withoutAnImageNothingIsTouched()
{
    Calculator used(threeSections().build());
    useEverything(used);
    used.dialog->setImage(nullptr);
    used.image.reset();
    DialogCount made(nullptr, nullptr);
    made.show();
    QCOMPARE(formState(used.dialog.get()), formState(&made));
    used.compute("line_raw", "8a0");
    used.typeData("1234");
    for (QPushButton* button : used.dialog->findChildren<QPushButton*>())
        button->click();
    QCOMPARE(used.text("line_sectionIndex"), QString());
}

QTEST_MAIN(TestDialogCount)
#include "tst_dialogcount.moc"
