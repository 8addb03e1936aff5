// The tools panel on real fixtures and exact synthetic images: its form, its
// page buttons, the log lines of every operation, and the byte preview.

#include "checksum.h"
#include "frametool.h"
#include "imagechanges.h"
#include "peimage.h"

#include "fixtures.h"
#include "formstate.h"
#include "layoutcheck.h"
#include "pebuilder.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTextEdit>
#include <QtTest>

#include <memory>

namespace {

// The six actions operationsLogTheirOutcome can drive; the data rows store them as int to fit a
// QTest column.
enum class Operation { AddSection, Merge, MoveImport, MoveExport, MoveRelocation, Rebase };

QByteArray bufferOf(const PeImage& image)
{
    // Copies fileSize() bytes of the image's buffer, so two snapshots can be compared byte for
    // byte around an operation.
    return QByteArray(reinterpret_cast<const char*>(image.fileBuffer()), int(image.fileSize()));
}

QString sectionName(const IMAGE_SECTION_HEADER* header)
{
    // A section name fills its 8-byte field with no terminator when it is full, so the length is
    // capped at IMAGE_SIZEOF_SHORT_NAME; ".eh_frame" reads back as ".eh_fram".
    const auto* name = reinterpret_cast<const char*>(header->Name);
    return QString::fromUtf8(name, int(qstrnlen(name, IMAGE_SIZEOF_SHORT_NAME)));
}

// The preview text of `bytes`: upper-case groups, each followed by a blank.
QString groups(const QByteArray& bytes)
{
    QString text;
    // Each byte becomes two upper-case hex digits and a space: the bytes 0x4D 0x5A give "4D 5A ",
    // so the text holds one space per byte.
    for (char byte : bytes)
        text += QString::fromLatin1(QByteArray(1, byte).toHex().toUpper()) + QLatin1Char(' ');
    return text;
}

// A panel on its own image, driven through clicks and typing.
struct Panel {
    // The panel gets a raw pointer to the image this struct owns; members are destroyed in reverse
    // order, so the panel goes before the image.
    explicit Panel(const QByteArray& bytes) : image(PeImage::fromBytes(bytes))
    {
        panel = std::make_unique<FrameTool>(nullptr, image.get());
        // Shown so that mouse and key clicks reach visible widgets.
        panel->show();
    }

    // Looks the widget up by object name anywhere under the panel; nullptr when no widget has that
    // name.
    template <typename T> T* child(const QString& name) const { return panel->findChild<T*>(name); }
    void click(const QString& name) const { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }
    // The user selects the line's text and types over it.
    void type(const QString& name, const QString& keys) const
    {
        QLineEdit* line = child<QLineEdit>(name);
        // Selecting first makes the keys replace the current text instead of adding to it; the
        // line's validator still filters each key.
        line->selectAll();
        QTest::keyClicks(line, keys);
    }
    // The user picks entry `index` of a section list.
    void choose(const QString& comboName, int index) const
    {
        QComboBox* combo = child<QComboBox>(comboName);
        combo->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which fires only on a user's choice, so it is
        // emitted here to run the panel's handler as a real pick would.
        emit combo->activated(index);
    }
    int indexOf(const QString& comboName, const QString& section) const
    {
        // findText gives -1 when no entry has that text.
        return child<QComboBox>(comboName)->findText(section);
    }
    QStringList log() const
    {
        const QString text = child<QTextBrowser>("textBrowser")->toPlainText();
        // Splitting an empty text would give one empty line, so an empty log is returned as an
        // empty list.
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }

    std::unique_ptr<PeImage> image;
    std::unique_ptr<FrameTool> panel;
};

// Everything a user can leave behind in a panel: typed values, a section
// chosen in each list with its bytes shown, a log, the checksum page.
void useEverything(const Panel& p)
{
    // Every offset and size line gets "10", so none of them still holds its default value.
    for (const char* line : {"line_newSec", "line_import", "line_export", "line_offset_reloc"})
        p.type(line, "10");
    p.type("line_name", ".mine");
    p.type("line_repairReloc", "12340000");
    // Each page button fills its section list, and choosing entry 1 then shows that section's
    // bytes in the page's preview.
    for (const auto& page : {std::make_pair("btn_movImpDir", "comboBox_importDir"),
                             std::make_pair("btn_movExporttab", "comboBox_exportDir"),
                             std::make_pair("btn_movReloc", "comboBox_reloc_sec")}) {
        p.click(page.first);
        p.choose(page.second, 1);
    }
    // Back on the first page, a size of ffffffff makes the add fail, which adds failure lines to
    // the log without changing the file.
    p.click("btn_newSection");
    p.type("line_newSec", "ffffffff");
    p.click("btn_startNewSec");
    p.click("btn_checksum");
    QVERIFY(!p.log().isEmpty());
}

// PE32 with two sections: the section table has room for exactly one more
// header before SizeOfHeaders (0x200).
QByteArray oneFreeSlot()
{
    // clearSections drops the sections the builder would otherwise add, so the image has exactly
    // these two.
    PeBuilder builder;
    builder.clearSections();
    builder.addSection(".text", 0x1000, 0x200, 0x200, 0x400, PeBuilder::codeCharacteristics);
    builder.addSection(".data", 0x2000, 0x200, 0x200, 0x600);
    return builder.build();
}

} // namespace

class TestFrameTool : public QObject {
    Q_OBJECT
private slots:
    void followsAnEditMadeElsewhere();
    void startsOnTheFirstPageWithItsDefaults();
    void pageButtonsShowTheirPage_data();
    void pageButtonsShowTheirPage();
    void bindIatButtonDoesNothing();
    void operationsLogTheirOutcome_data();
    void operationsLogTheirOutcome();
    void addTwiceMergeAndAddAgain();
    void alignmentRefusalIsReportedAsTableFull();
    void previewShowsTheBytesInsideTheFile_data();
    void previewShowsTheBytesInsideTheFile();
    void previewFollowsTheSectionTableAsItStands();
    void checksumPageWritesTheComputedValue();
    void anotherImageStartsOverAsANewPanel();
    void withoutAnImageNothingIsTouched();
};

void TestFrameTool::startsOnTheFirstPageWithItsDefaults()
{
    Panel p(readFile(fixturePath("hello64.exe")));
    QCOMPARE(p.panel->objectName(), QStringLiteral("FrameTool"));
    QCOMPARE(p.panel->windowTitle(), QStringLiteral("Frame"));
    QCOMPARE(p.child<QStackedWidget>("stackedWidget")->currentIndex(), 0);
    // The form's five pages and the checksum page.
    QCOMPARE(p.child<QStackedWidget>("stackedWidget")->count(), 6);
    QCOMPARE(p.child<QGroupBox>("groupBox")->title(), QStringLiteral("工具菜单"));
    QCOMPARE(p.child<QGroupBox>("groupBox_2")->title(), QStringLiteral("工具"));
    // Defaults: a new section size of 1000, read as hex, so the add row expects SizeOfRawData
    // 0x1000; the name .newSec; a relocation offset of 0.
    QCOMPARE(p.child<QLineEdit>("line_newSec")->text(), QStringLiteral("1000"));
    QCOMPARE(p.child<QLineEdit>("line_name")->text(), QStringLiteral(".newSec"));
    QCOMPARE(p.child<QLineEdit>("line_offset_reloc")->text(), QStringLiteral("0"));
    QVERIFY(p.log().isEmpty());

    auto* merge = p.child<QPushButton>("btn_startMerge");
    QCOMPARE(merge->toolTip(), QStringLiteral("将两个或者多个节表和并为1个节表，则节表空余内存就够增加新节了"));
    QVERIFY(merge->whatsThis().contains(QStringLiteral("当空闲空间不够添加一个节时，可以合并节之后再添加节")));
    QVERIFY(p.child<QLineEdit>("line_offset_reloc")->whatsThis().contains(QStringLiteral("输入16进制")));
    // The three previews are disabled displays without a vertical scroll bar;
    // previewShowsTheBytesInsideTheFile expects at most 40 bytes in each.
    for (const char* name : {"textEdit_disMemimp", "textEdit_disMemExp", "textEdit_disMem"}) {
        auto* preview = p.child<QTextEdit>(name);
        QVERIFY2(!preview->isEnabled(), name);
        QCOMPARE(preview->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }

    // Hexadecimal digits and 's' only, on the four offset and size lines; the
    // name and the image base take any text.
    for (const char* name : {"line_newSec", "line_import", "line_export", "line_offset_reloc"}) {
        // Of "1g-Zs2F " only 1, s, 2 and F are kept: g, '-', Z and the space are refused key by
        // key, while the lower-case s passes.
        p.type(name, "1g-Zs2F ");
        QCOMPARE(p.child<QLineEdit>(name)->text(), QStringLiteral("1s2F"));
    }
    for (const char* name : {"line_name", "line_repairReloc"}) {
        p.type(name, "1g-Z");
        QCOMPARE(p.child<QLineEdit>(name)->text(), QStringLiteral("1g-Z"));
    }
}

void TestFrameTool::pageButtonsShowTheirPage_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("combo");
    QTest::newRow("新增节") << "btn_newSection" << 0 << "新增节" << QString();
    QTest::newRow("移动导入表") << "btn_movImpDir" << 1 << "移动导入表"
                                << "comboBox_importDir";
    QTest::newRow("移动导出表") << "btn_movExporttab" << 2 << "移动导出表"
                                << "comboBox_exportDir";
    QTest::newRow("移动重定位表") << "btn_movReloc" << 3 << "移动重定位表"
                                  << "comboBox_reloc_sec";
    QTest::newRow("修复重定位表") << "btn_xiufuReloc" << 4 << "修复重定位表" << QString();
    QTest::newRow("更新校验和") << "btn_checksum" << 5 << "更新校验和" << QString();
}

void TestFrameTool::pageButtonsShowTheirPage()
{
    QFETCH(QString, button);
    QFETCH(int, page);
    QFETCH(QString, title);
    QFETCH(QString, combo);
    Panel p(readFile(fixturePath("hello32.exe")));
    // Moving to page 4 first makes sure the row's button really switches the page, rather than the
    // panel simply staying on page 0 where it starts.
    p.click("btn_xiufuReloc");
    p.click(button);
    QCOMPARE(p.child<QStackedWidget>("stackedWidget")->currentIndex(), page);
    QCOMPARE(p.child<QGroupBox>("groupBox_2")->title(), title);
    // Pages without a section list have nothing more to check.
    if (combo.isEmpty())
        return;

    QStringList names;
    // The expected entries are the image's section names, in table order.
    for (int i = 0; i < p.image->sectionCount(); ++i)
        names << sectionName(p.image->sectionHeader(i));
    // ".eh_frame" is cut to the eight bytes of the field.
    QVERIFY(names.contains(QStringLiteral(".eh_fram")));
    auto items = [&] {
        QStringList texts;
        for (int i = 0; i < p.child<QComboBox>(combo)->count(); ++i)
            texts << p.child<QComboBox>(combo)->itemText(i);
        return texts;
    };
    QCOMPARE(items(), names);

    // Filled only by the page button: an added section shows after the next press.
    QVERIFY(p.image->addSection(".late", 0x200));
    QCOMPARE(items(), names);
    // names gains ".late" itself by the << in the comparison, so the expected list grows with the
    // refreshed combo.
    p.click(button);
    QCOMPARE(items(), names << QStringLiteral(".late"));
}

// The page shows the stored and the computed checksum; 更新 writes the
// computed one through the image (one field write a history can undo), and
// says so when there is nothing to write.
void TestFrameTool::checksumPageWritesTheComputedValue()
{
    Panel p(readFile(fixturePath("hello64.exe")));
    // The spy counts every write the image reports through its change tracker, including the write
    // this test makes below.
    QSignalSpy writes(p.image->changes(), &ImageChanges::bytesWritten);
    const quint64 offset = checksumFieldOffset(*p.image);
    // Four 0x11 bytes make the stored checksum 0x11111111, which must differ from the computed
    // value for the mismatch label to appear.
    QVERIFY(p.image->writeBytes(offset, QByteArray(4, '\x11')));
    const quint32 computed = computeChecksum(*p.image);
    QVERIFY(computed != 0x11111111u);
    p.click("btn_checksum");
    // Values are shown as 8 lower-case hex digits, zero-padded: 0x1a2b is shown as "00001a2b".
    const auto hex = [](quint32 value) { return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')); };
    QCOMPARE(p.child<QLabel>("label_checksumStored")->text(), QStringLiteral("文件中的校验和: 11111111"));
    QCOMPARE(p.child<QLabel>("label_checksumComputed")->text(),
             QStringLiteral("计算出的校验和: %1 (不一致)").arg(hex(computed)));

    p.click("btn_updateChecksum");
    QCOMPARE(checksumMatches(*p.image).stored, computed);
    // Two writes: the test's own overwrite of the field and the single one made by 更新, at the
    // checksum field's offset.
    QCOMPARE(writes.count(), 2);
    QCOMPARE(writes.last().at(0).toULongLong(), offset);
    QCOMPARE(p.log().last(), QStringLiteral("更新校验和成功: %1").arg(hex(computed)));
    QVERIFY(p.child<QLabel>("label_checksumComputed")->text().endsWith(QStringLiteral("(一致)")));

    // A second press finds the stored value already right, writes nothing and logs a different
    // message.
    p.click("btn_updateChecksum");
    QCOMPARE(writes.count(), 2);
    QCOMPARE(p.log().last(), QStringLiteral("校验和已是正确的值 %1").arg(hex(computed)));
}

void TestFrameTool::bindIatButtonDoesNothing()
{
    Panel p(readFile(fixturePath("hello64.exe")));
    // The snapshot, page and title are taken on page 3, so the click can be shown to change
    // neither the page, the title, the log nor the bytes.
    const QByteArray before = bufferOf(*p.image);
    p.click("btn_movReloc");
    const QString title = p.child<QGroupBox>("groupBox_2")->title();
    auto* bindIat = p.child<QPushButton>("btn_resource");
    QCOMPARE(bindIat->text(), QStringLiteral("绑定IAT表"));
    QTest::mouseClick(bindIat, Qt::LeftButton);
    QCOMPARE(p.child<QStackedWidget>("stackedWidget")->currentIndex(), 3);
    QCOMPARE(p.child<QGroupBox>("groupBox_2")->title(), title);
    QVERIFY(p.log().isEmpty());
    QCOMPARE(bufferOf(*p.image), before);
}

void TestFrameTool::operationsLogTheirOutcome_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("operation");
    // "+" followed by a section name: a new section is added first and chosen
    // as the target; otherwise the existing section of that name.
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("lines");

    const auto add = int(Operation::AddSection);
    const auto merge = int(Operation::Merge);
    const auto moveImport = int(Operation::MoveImport);
    const auto moveExport = int(Operation::MoveExport);
    const auto moveReloc = int(Operation::MoveRelocation);
    const auto rebase = int(Operation::Rebase);
    // Every row runs on both the 32-bit and the 64-bit fixture, named after the fixture and then
    // the row.
    for (const char* fixture : {"hello32.exe", "hello64.exe"}) {
        auto row = [&](const char* name, int operation, const char* target, const char* value,
                       const QStringList& lines) {
            QTest::addRow("%s %s", fixture, name) << fixture << operation << target << value << lines;
        };
        row("add", add, "", "1000", {"添加节成功"});
        // 0xffffffff rounded up to the file alignment leaves 32 bits.
        row("add too large", add, "", "ffffffff", {"节表空间不足", "添加节失败", "原因：文件过大"});
        row("merge", merge, "", "", {"合并节成功"});
        // "+" rows add a section first, giving the move an empty target that is then entered at
        // the typed hex offset.
        row("move import", moveImport, "+", "10", {"移动导入表成功"});
        // .bss with offset 0 is the target of the failure rows, whose expected reason is lack of
        // space in the section.
        row("move import into .bss", moveImport, ".bss", "0", {"移动导入表失败", "原因：节空间不足"});
        row("move export", moveExport, "+", "20", {"移动导出表成功"});
        row("move export into .bss", moveExport, ".bss", "0", {"移动导出表失败！", "原因：节空间不足"});
        row("move relocations", moveReloc, "+", "30", {"移动重定位表成功!"});
        row("move relocations into .bss", moveReloc, ".bss", "0",
            {"没有重定位表或者节空间不足!", "移动重定位表失败!", "原因：节空间不足"});
        // 0x1000 bytes into the added section, whose raw size is 0x1000 as the add check shows,
        // leaves no room for the table.
        row("move relocations past the section", moveReloc, "+", "1000",
            {"没有重定位表或者节空间不足!", "移动重定位表失败!", "原因：节空间不足"});
        row("rebase", rebase, "", "12340000", {"修复重定位表成功"});
        // "-" zeroes the relocation directory entry before the panel is used, so rebasing finds no
        // relocation table.
        row("rebase without relocations", rebase, "-", "12340000", {"修复重定位表失败", "原因：没有重定位表"});
    }
}

void TestFrameTool::operationsLogTheirOutcome()
{
    QFETCH(QString, fixture);
    QFETCH(int, operation);
    QFETCH(QString, target);
    QFETCH(QString, value);
    QFETCH(QStringList, lines);
    Panel p(readFile(fixturePath(fixture)));
    // The entry is zeroed in the file bytes and the headers are parsed again, so the image reads
    // the zeroed entry.
    if (target == QLatin1String("-")) {
        const quint64 entry = quint64(p.image->offsetOf(&p.image->dataDirectories()[IMAGE_DIRECTORY_ENTRY_BASERELOC]));
        QVERIFY(p.image->writeBytes(entry, QByteArray(sizeof(IMAGE_DATA_DIRECTORY), '\0')));
        QVERIFY(p.image->parseHeaders());
    }
    if (target == QLatin1String("+")) {
        p.click("btn_startNewSec");
        // The preliminary add must succeed by itself; its log line is then left out of the
        // comparison through logged.
        QCOMPARE(p.log(), QStringList{"添加节成功"});
    }
    // Only the lines logged after this point are compared with the row's lines.
    const int logged = p.log().size();
    const QByteArray before = bufferOf(*p.image);
    const int sectionsBefore = p.image->sectionCount();

    QString combo;
    // Each case opens the page and types the value; for the move pages the section is chosen and
    // the start button pressed below.
    switch (Operation(operation)) {
    case Operation::AddSection:
        p.type("line_newSec", value);
        p.click("btn_startNewSec");
        break;
    case Operation::Merge:
        p.click("btn_startMerge");
        break;
    case Operation::MoveImport:
        p.click("btn_movImpDir");
        combo = "comboBox_importDir";
        p.type("line_import", value);
        break;
    case Operation::MoveExport:
        p.click("btn_movExporttab");
        combo = "comboBox_exportDir";
        p.type("line_export", value);
        break;
    case Operation::MoveRelocation:
        p.click("btn_movReloc");
        combo = "comboBox_reloc_sec";
        p.type("line_offset_reloc", value);
        break;
    case Operation::Rebase:
        p.click("btn_xiufuReloc");
        p.type("line_repairReloc", value);
        p.click("btn_repairReloc");
        break;
    }
    int targetIndex = -1;
    if (!combo.isEmpty()) {
        // For "+", the added section is the last one, at index sectionsBefore - 1, since
        // sectionsBefore was read after the add.
        targetIndex = target == QLatin1String("+") ? sectionsBefore - 1 : p.indexOf(combo, target);
        QVERIFY(targetIndex >= 0);
        p.choose(combo, targetIndex);
        // Each page has its own start button; the relocation page's is btn_movReloc_pag, not the
        // page button btn_movReloc.
        p.click(combo == QLatin1String("comboBox_importDir")   ? "btn_movImport"
                : combo == QLatin1String("comboBox_exportDir") ? "btn_movExport"
                                                               : "btn_movReloc_pag");
    }

    QCOMPARE(p.log().mid(logged), lines);
    // A row succeeds only with a single line containing 成功; any other outcome must leave every
    // byte of the file unchanged.
    const bool succeeded = lines.size() == 1 && lines.first().contains(QStringLiteral("成功"));
    if (!succeeded) {
        QCOMPARE(bufferOf(*p.image), before);
        return;
    }
    // After a success, checkLayout must find no problem with the rewritten file.
    QCOMPARE(checkLayout(bufferOf(*p.image)), QStringList());

    // Values are typed in hex, so "10" places the table 0x10 bytes into the chosen section.
    const quint32 offset = value.toUInt(nullptr, 16);
    const IMAGE_SECTION_HEADER* chosen = p.image->sectionHeader(targetIndex);
    switch (Operation(operation)) {
    case Operation::AddSection:
        QCOMPARE(p.image->sectionCount(), sectionsBefore + 1);
        QCOMPARE(sectionName(p.image->sectionHeader(sectionsBefore)), QStringLiteral(".newSec"));
        QCOMPARE(p.image->sectionHeader(sectionsBefore)->SizeOfRawData, 0x1000u);
        break;
    case Operation::Merge:
        // Merging folds every section into one.
        QCOMPARE(p.image->sectionCount(), 1);
        break;
    case Operation::MoveImport:
        QCOMPARE(p.image->dataDirectories()[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress,
                 chosen->VirtualAddress + offset);
        break;
    case Operation::MoveRelocation:
        QCOMPARE(p.image->dataDirectories()[IMAGE_DIRECTORY_ENTRY_BASERELOC].VirtualAddress,
                 chosen->VirtualAddress + offset);
        break;
    // The export directory is not checked against an exact address, only that it lies past the
    // offset and inside the section's raw size.
    case Operation::MoveExport: {
        const quint32 directory = p.image->dataDirectories()[IMAGE_DIRECTORY_ENTRY_EXPORT].VirtualAddress;
        QVERIFY(directory > chosen->VirtualAddress + offset);
        QVERIFY(directory < chosen->VirtualAddress + chosen->SizeOfRawData);
        break;
    }
    case Operation::Rebase:
        // The image base must become the typed hex value, 0x12340000.
        QCOMPARE(p.image->imageBase(), value.toULongLong(nullptr, 16));
        break;
    }
}

void TestFrameTool::addTwiceMergeAndAddAgain()
{
    Panel p(oneFreeSlot());
    p.click("btn_startNewSec");
    const QByteArray afterFirst = bufferOf(*p.image);
    // The second add would place a header past SizeOfHeaders, so it must leave the file exactly as
    // the first add left it.
    p.click("btn_startNewSec");
    QCOMPARE(bufferOf(*p.image), afterFirst);
    // Merging the three sections into one frees header slots, so the following add succeeds.
    p.click("btn_startMerge");
    QCOMPARE(p.image->sectionCount(), 1);
    p.click("btn_startNewSec");
    QCOMPARE(p.log(), QStringList({"添加节成功", "节表空间不足", "添加节失败", "原因：新节表项超出SizeOfHeaders",
                                   "合并节成功", "添加节成功"}));
    QCOMPARE(p.image->sectionCount(), 2);
    QCOMPARE(sectionName(p.image->sectionHeader(1)), QStringLiteral(".newSec"));
    QCOMPARE(checkLayout(bufferOf(*p.image)), QStringList());
}

void TestFrameTool::alignmentRefusalIsReportedAsTableFull()
{
    PeBuilder builder;
    // A zero file alignment makes both add and merge refuse without touching the file; the add
    // still logs the table-full line before its reason.
    builder.setFileAlignment(0);
    Panel p(builder.build());
    const QByteArray before = bufferOf(*p.image);
    p.click("btn_startNewSec");
    p.click("btn_startMerge");
    QCOMPARE(p.log(), QStringList({"节表空间不足", "添加节失败", "原因：文件对齐或内存对齐无效", "合并节失败!",
                                   "原因：文件对齐或内存对齐无效"}));
    QCOMPARE(bufferOf(*p.image), before);
}

void TestFrameTool::previewShowsTheBytesInsideTheFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("combo");
    QTest::addColumn<QString>("preview");
    QTest::addColumn<QString>("section");
    // Typed into line_import after the section was chosen; empty: none typed.
    QTest::addColumn<QString>("offset");
    // start is the file offset of the expected bytes and length their count; 0 means an empty
    // preview.
    QTest::addColumn<qint64>("start");
    QTest::addColumn<int>("length");

    const QByteArray hello64 = readFile(fixturePath("hello64.exe"));
    const qint64 end = hello64.size();
    // Without a typed offset, the preview shows the first 40 bytes of the section's raw data,
    // which for .text starts at 0x400.
    QTest::newRow("export page, .text") << hello64 << "btn_movExporttab"
                                        << "comboBox_exportDir"
                                        << "textEdit_disMemExp"
                                        << ".text" << QString() << qint64(0x400) << 40;
    // .reloc's raw data is the last 0x200 bytes of the file, so its first 40 bytes start at end -
    // 0x200.
    QTest::newRow("relocation page, .reloc") << hello64 << "btn_movReloc"
                                             << "comboBox_reloc_sec"
                                             << "textEdit_disMem"
                                             << ".reloc" << QString() << end - 0x200 << 40;
    // Offset 1f0 into .reloc lands 16 bytes before the end of the file, so only those 16 bytes are
    // shown instead of 40.
    QTest::newRow("import page, 16 bytes before the end") << hello64 << "btn_movImpDir"
                                                          << "comboBox_importDir"
                                                          << "textEdit_disMemimp"
                                                          << ".reloc"
                                                          << "1f0" << end - 16 << 16;
    QTest::newRow("import page, 40 bytes before the end") << hello64 << "btn_movImpDir"
                                                          << "comboBox_importDir"
                                                          << "textEdit_disMemimp"
                                                          << ".reloc"
                                                          << "1d8" << end - 40 << 40;
    // Offset 200 equals .reloc's raw size and reaches the end of the file, so the preview is
    // empty.
    QTest::newRow("import page, at the end") << hello64 << "btn_movImpDir"
                                             << "comboBox_importDir"
                                             << "textEdit_disMemimp"
                                             << ".reloc"
                                             << "200" << end << 0;

    // Raw data said to start 16 bytes before the end of the file, and raw data
    // that lies wholly past it.
    PeBuilder builder;
    builder.addSection(".cut", 0x2000, 0x200, 0x200, 0x600, PeBuilder::dataCharacteristics, QByteArray(0x200, 'x'));
    builder.addSection(".gone", 0x3000, 0x200, 0x200, 0x4000);
    // A file size of 0x610 keeps only 16 of .cut's 0x200 raw bytes in the file and puts .gone's
    // raw data at 0x4000 wholly outside it.
    builder.setFileSize(0x610);
    const QByteArray cut = builder.build();
    QTest::newRow("raw data cut by the end of the file") << cut << "btn_movReloc"
                                                         << "comboBox_reloc_sec"
                                                         << "textEdit_disMem"
                                                         << ".cut" << QString() << qint64(0x600) << 16;
    QTest::newRow("raw data past the end of the file") << cut << "btn_movExporttab"
                                                       << "comboBox_exportDir"
                                                       << "textEdit_disMemExp"
                                                       << ".gone" << QString() << qint64(0x4000) << 0;
}

void TestFrameTool::previewShowsTheBytesInsideTheFile()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, button);
    QFETCH(QString, combo);
    QFETCH(QString, preview);
    QFETCH(QString, section);
    QFETCH(QString, offset);
    QFETCH(qint64, start);
    QFETCH(int, length);
    Panel p(file);
    p.click(button);
    p.choose(combo, p.indexOf(combo, section));
    if (!offset.isEmpty()) {
        p.type("line_import", offset);
        // The offset is sent with Return before the preview is read.
        QTest::keyClick(p.child<QLineEdit>("line_import"), Qt::Key_Return);
    }
    const QString expected = groups(file.mid(int(start), length));
    QCOMPARE(p.child<QTextEdit>(preview)->toPlainText(), expected);
    // One space per byte, so this pins the expected length, even when the slice is empty.
    QCOMPARE(expected.count(QLatin1Char(' ')), length);
}

void TestFrameTool::previewFollowsTheSectionTableAsItStands()
{
    Panel p(readFile(fixturePath("hello64.exe")));
    p.click("btn_movReloc");
    const int reloc = p.indexOf("comboBox_reloc_sec", ".reloc");
    p.choose("comboBox_reloc_sec", reloc);
    auto* preview = p.child<QTextEdit>("textEdit_disMem");
    const QString relocBytes = preview->toPlainText();
    QVERIFY(!relocBytes.isEmpty());

    // After a merge the list still names the old sections; section 0 shows
    // the merged file, the others no longer exist.
    p.click("btn_startMerge");
    QCOMPARE(p.log(), QStringList{"合并节成功"});
    // The merge alone does not redraw the preview; it still shows the old .reloc bytes.
    QCOMPARE(preview->toPlainText(), relocBytes);
    p.choose("comboBox_reloc_sec", reloc);
    // Choosing the old .reloc entry again shows nothing, since that section no longer exists after
    // the merge.
    QCOMPARE(preview->toPlainText(), QString());
    p.choose("comboBox_reloc_sec", 0);
    // Entry 0 is now the merged section, whose raw data still begins at 0x400.
    QCOMPARE(preview->toPlainText(), groups(bufferOf(*p.image).mid(0x400, 40)));
}

void TestFrameTool::followsAnEditMadeElsewhere()
{
    Panel p(oneFreeSlot());
    p.click("btn_movReloc");
    // Entry 1 is .data, whose raw bytes at 0x600 are all zero as built.
    p.choose("comboBox_reloc_sec", 1);
    QCOMPARE(p.child<QComboBox>("comboBox_reloc_sec")->count(), 2);
    QCOMPARE(p.child<QTextEdit>("textEdit_disMem")->toPlainText(), groups(QByteArray(40, '\0')));

    // Elsewhere: a section is added and the chosen section's bytes change.
    QVERIFY(p.image->addSection(".late", 0x200));
    QVERIFY(p.image->writeBytes(0x600, "\x4D\x5A"));
    // setImage with the same image reads it again: the list gains .late, the chosen entry stays,
    // and the preview shows the new bytes.
    p.panel->setImage(p.image.get());
    auto* sections = p.child<QComboBox>("comboBox_reloc_sec");
    QCOMPARE(sections->count(), 3);
    QCOMPARE(sections->itemText(2), QStringLiteral(".late"));
    QCOMPARE(sections->currentIndex(), 1);
    QCOMPARE(p.child<QTextEdit>("textEdit_disMem")->toPlainText(), groups(QByteArray("MZ", 2) + QByteArray(38, '\0')));
    // Lists never filled stay empty, as the page buttons leave them.
    QCOMPARE(p.child<QComboBox>("comboBox_exportDir")->count(), 0);
}

// The window keeps one panel for every file it opens: given another image,
// the panel shows what a panel made for that image shows, and goes on alike.
void TestFrameTool::anotherImageStartsOverAsANewPanel()
{
    Panel used(readFile(fixturePath("hello64.exe")));
    useEverything(used);
    Panel made(readFile(fixturePath("exports32.dll")));
    used.panel->setImage(made.image.get());
    QCOMPARE(formState(used.panel.get()), formState(made.panel.get()));
    // Each page button refills its page from the new image; anything left over from hello64.exe
    // would show as a difference here.
    for (const char* button : {"btn_movImpDir", "btn_movExporttab", "btn_movReloc", "btn_checksum"}) {
        used.click(button);
        made.click(button);
        QCOMPARE(formState(used.panel.get()), formState(made.panel.get()));
    }
}

// Without an image (the window's next file did not open) the panel shows
// what one made without an image shows, and none of its buttons reaches the
// image it had, which is freed here as the window frees it.
void TestFrameTool::withoutAnImageNothingIsTouched()
{
    Panel p(readFile(fixturePath("hello64.exe")));
    useEverything(p);
    // The panel drops its pointer before the image is freed, so the clicks below run with no image
    // at all.
    p.panel->setImage(nullptr);
    p.image.reset();
    FrameTool made(nullptr, nullptr);
    made.show();
    QCOMPARE(formState(p.panel.get()), formState(&made));
    // Every button is clicked and every list's activated signal fired; an empty log shows that
    // none of them acted.
    for (QPushButton* button : p.panel->findChildren<QPushButton*>())
        button->click();
    for (QComboBox* box : p.panel->findChildren<QComboBox*>())
        emit box->activated(0);
    QVERIFY(p.log().isEmpty());
}

QTEST_MAIN(TestFrameTool)
#include "tst_frametool.moc"
