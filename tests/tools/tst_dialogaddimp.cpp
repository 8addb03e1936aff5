// The import addition dialog: its form, the export listing of a dropped DLL,
// the function list, and what a confirmation writes into the image or, when
// it fails, leaves alone.

#include "dialogaddimp.h"
#include "peimage.h"

#include "fixtures.h"
#include "layoutcheck.h"
#include "pebuilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>
#include <QtTest>

#include <memory>
#include <sys/stat.h>

namespace {

QByteArray bufferOf(const PeImage& image)
{
    return QByteArray(reinterpret_cast<const char*>(image.fileBuffer), int(image.fileSize));
}

QString sectionName(const IMAGE_SECTION_HEADER* header)
{
    const auto* name = reinterpret_cast<const char*>(header->Name);
    return QString::fromUtf8(name, int(qstrnlen(name, IMAGE_SIZEOF_SHORT_NAME)));
}

// The DLL names of the import descriptors, up to the first without a Name or
// an OriginalFirstThunk.
QStringList importedDlls(const PeImage& image)
{
    QStringList names;
    const qint64 first = image.importDescriptors ? image.offsetOf(image.importDescriptors) : -1;
    for (qint64 at = first; at >= 0; at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        const auto* descriptor = image.at<IMAGE_IMPORT_DESCRIPTOR>(quint64(at));
        if (!descriptor || descriptor->Name == 0 || descriptor->OriginalFirstThunk == 0)
            break;
        names << QString::fromLocal8Bit(image.stringAt(image.rvaToFoa(descriptor->Name)));
    }
    return names;
}

// The functions a DLL's descriptor imports: a name, or the whole thunk in
// hexadecimal for an import by ordinal. Both thunk arrays must agree.
QStringList importedFunctions(const PeImage& image, const QString& dll)
{
    QStringList functions;
    const int index = importedDlls(image).indexOf(dll);
    if (index < 0)
        return {QStringLiteral("<no descriptor>")};
    const auto* descriptor = image.at<IMAGE_IMPORT_DESCRIPTOR>(quint64(image.offsetOf(image.importDescriptors)) +
                                                               quint64(index) * sizeof(IMAGE_IMPORT_DESCRIPTOR));
    if (descriptor->FirstThunk != descriptor->OriginalFirstThunk)
        return {QStringLiteral("<FirstThunk differs>")};
    const quint64 size = image.is32Bit ? 4 : 8;
    const quint64 thunks = image.rvaToFoa(descriptor->OriginalFirstThunk);
    for (quint64 i = 0;; ++i) {
        const quint64 thunk = image.is32Bit ? image.valueAt<quint32>(thunks + i * size).value_or(0)
                                            : image.valueAt<quint64>(thunks + i * size).value_or(0);
        if (thunk == 0)
            break;
        const bool byOrdinal = image.is32Bit ? (thunk & 0x80000000u) : (thunk >> 63);
        if (byOrdinal)
            functions << QString::number(thunk, 16);
        else
            functions << QString::fromLocal8Bit(image.stringAt(image.rvaToFoa(quint32(thunk)) + 2));
    }
    return functions;
}

// PE32+ DLL exporting "Add" and "Beta" by name and, with Base 0x1d, one
// function by ordinal 0x1f alone. "Add" reads as a hexadecimal number.
QByteArray hexNamedDll()
{
    PeBuilder builder(PeBuilder::Format::Pe32Plus);
    builder.setFileCharacteristics(0x2022);
    builder.setDataDirectory(IMAGE_DIRECTORY_ENTRY_EXPORT, 0x1000, 0x100);
    builder.putRva32(0x100C, 0x10A0); // Name
    builder.putRva32(0x1010, 0x1D);   // Base
    builder.putRva32(0x1014, 3);      // NumberOfFunctions
    builder.putRva32(0x1018, 2);      // NumberOfNames
    builder.putRva32(0x101C, 0x1040); // AddressOfFunctions
    builder.putRva32(0x1020, 0x1050); // AddressOfNames
    builder.putRva32(0x1024, 0x1060); // AddressOfNameOrdinals
    for (quint32 i = 0; i < 3; ++i)
        builder.putRva32(0x1040 + 4 * i, 0x1100 + 4 * i);
    builder.putRva32(0x1050, 0x1080).putRva32(0x1054, 0x1090);
    builder.putRva16(0x1060, 0).putRva16(0x1062, 1);
    builder.putBytesAtRva(0x1080, QByteArray("Add", 4));
    builder.putBytesAtRva(0x1090, QByteArray("Beta", 5));
    builder.putBytesAtRva(0x10A0, QByteArray("hexnames.dll", 13));
    return builder.build();
}

// A dialog on its own image, driven through clicks, typing and drops.
struct Dialog {
    explicit Dialog(const QByteArray& bytes) : image(PeImage::fromBytes(bytes))
    {
        dialog = std::make_unique<DialogAddImp>(nullptr, image.get());
        dialog->show();
    }

    template <typename T> T* child(const QString& name) const { return dialog->findChild<T*>(name); }
    // A drag of `path` enters the dialog and is dropped on it; true when the
    // drag was accepted.
    bool drop(const QString& path) const
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(dialog.get(), &enter);
        QDropEvent dropped(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(dialog.get(), &dropped);
        return enter.isAccepted();
    }
    QStringList apis() const
    {
        QStringList texts;
        auto* combo = child<QComboBox>("comboBox_api");
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        return texts;
    }
    QStringList listed() const
    {
        QStringList texts;
        auto* list = child<QListWidget>("listWidget_funcData");
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }
    void typeDll(const QString& name) const
    {
        child<QLineEdit>("line_dll")->clear();
        QTest::keyClicks(child<QLineEdit>("line_dll"), name);
    }
    // Types each text into the drop-down's edit line and presses "+".
    void add(const QStringList& functions) const
    {
        for (const QString& function : functions) {
            QTest::keyClicks(child<QComboBox>("comboBox_api")->lineEdit(), function);
            QTest::mouseClick(child<QToolButton>("tool_addFun"), Qt::LeftButton);
        }
    }
    void click(const QString& name) const { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }

    std::unique_ptr<PeImage> image;
    std::unique_ptr<DialogAddImp> dialog;
};

} // namespace

class TestDialogAddImp : public QObject {
    Q_OBJECT
private slots:
    void checkBoxRefusesWhatTheDllDoesNotExport_data();
    void checkBoxRefusesWhatTheDllDoesNotExport();
    void onlyRegularFilesAreRead();
    void initTestCase();
    void formIsFixedAndTakesDrops();
    void dropListsTheExports_data();
    void dropListsTheExports();
    void plusAndMinusEditTheList();
    void confirmAddsTheListedFunctions_data();
    void confirmAddsTheListedFunctions();
    void failedConfirmationChangesNothing_data();
    void failedConfirmationChangesNothing();
    void fullSectionTableIsMergedFirst();
    void cancelClosesWithoutChange();

private:
    QTemporaryDir folder;
    QString hexNamedPath;
};

void TestDialogAddImp::initTestCase()
{
    QVERIFY(folder.isValid());
    hexNamedPath = folder.filePath("hexnames.dll");
    QVERIFY(writeFile(hexNamedPath, hexNamedDll()));
    QVERIFY(writeFile(folder.filePath("notes.txt"), "not a PE file"));
    QVERIFY(writeFile(folder.filePath("plain.dll"), PeBuilder(PeBuilder::Format::Pe32Plus).build()));
}

void TestDialogAddImp::formIsFixedAndTakesDrops()
{
    Dialog d(readFile(fixturePath("hello64.exe")));
    QCOMPARE(d.dialog->objectName(), QStringLiteral("DialogAddImp"));
    QCOMPARE(d.dialog->windowTitle(), QStringLiteral("添加导入函数"));
    QCOMPARE(d.dialog->minimumSize(), QSize(363, 178));
    QCOMPARE(d.dialog->maximumSize(), QSize(363, 178));
    QVERIFY(d.dialog->acceptDrops());
    QVERIFY(d.child<QComboBox>("comboBox_api")->isEditable());
    QCOMPARE(d.child<QPushButton>("btn_confirm")->text(), QStringLiteral("确定"));
    QCOMPARE(d.child<QPushButton>("btn_cancel")->text(), QStringLiteral("取消"));
    QCOMPARE(d.child<QCheckBox>("checkBox_funcIsTrue")->text(), QStringLiteral("检查导入函数是否存在"));

    // Only a list of URLs is taken.
    QMimeData text;
    text.setText(fixturePath("exports64.dll"));
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(d.dialog.get(), &enter);
    QVERIFY(!enter.isAccepted());
}

void TestDialogAddImp::dropListsTheExports_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("exports");
    // The listing ends at the first zero entry of the address table: exports64
    // has none for ordinal 3, so its later functions are not offered.
    QTest::newRow("exports64.dll") << fixturePath("exports64.dll") << QStringList{"ExpAdd", "ExpSub"};
    QTest::newRow("exports32.dll") << fixturePath("exports32.dll") << QStringList{"ExpAdd", "ExpSub"};
    QTest::newRow("sayhi64.dll") << fixturePath("sayhi64.dll") << QStringList{"SayHi"};
    QTest::newRow("unnamed function as hex ordinal") << QString() << QStringList{"Add", "Beta", "1f"};
    QTest::newRow("DLL without exports") << "plain.dll" << QStringList();
    QTest::newRow("not a PE file") << "notes.txt" << QStringList();
    QTest::newRow("missing file") << "gone.dll" << QStringList();
}

void TestDialogAddImp::dropListsTheExports()
{
    QFETCH(QString, path);
    QFETCH(QStringList, exports);
    if (path.isEmpty())
        path = hexNamedPath;
    else if (!path.contains(QLatin1Char('/')))
        path = folder.filePath(path);
    Dialog d(readFile(fixturePath("hello64.exe")));
    // A drop replaces what an earlier one listed.
    QVERIFY(d.drop(fixturePath("exports32.dll")));
    QVERIFY(d.drop(path));
    QCOMPARE(d.child<QLineEdit>("line_dll")->text(), QFileInfo(path).fileName());
    QCOMPARE(d.apis(), exports);
    QVERIFY(d.listed().isEmpty());
}

void TestDialogAddImp::plusAndMinusEditTheList()
{
    Dialog d(readFile(fixturePath("hello64.exe")));
    QVERIFY(d.drop(fixturePath("exports64.dll")));
    auto* combo = d.child<QComboBox>("comboBox_api");
    auto* plus = d.child<QToolButton>("tool_addFun");
    auto* minus = d.child<QToolButton>("tool_dedlFun");
    QCOMPARE(plus->text(), QStringLiteral("+"));
    QCOMPARE(minus->text(), QStringLiteral("-"));

    // The first export is current after the drop; "+" takes it and empties the line.
    QTest::mouseClick(plus, Qt::LeftButton);
    QCOMPARE(d.listed(), QStringList{"ExpAdd"});
    QCOMPARE(combo->currentText(), QString());
    // An empty line adds nothing; the same text twice is kept twice.
    QTest::mouseClick(plus, Qt::LeftButton);
    QCOMPARE(d.listed(), QStringList{"ExpAdd"});
    combo->setCurrentIndex(1);
    QTest::mouseClick(plus, Qt::LeftButton);
    d.add({"1f", "ExpSub"});
    QCOMPARE(d.listed(), QStringList({"ExpAdd", "ExpSub", "1f", "ExpSub"}));

    auto* list = d.child<QListWidget>("listWidget_funcData");
    list->setCurrentRow(1);
    QTest::mouseClick(minus, Qt::LeftButton);
    QCOMPARE(d.listed(), QStringList({"ExpAdd", "1f", "ExpSub"}));
    list->setCurrentRow(-1);
    QTest::mouseClick(minus, Qt::LeftButton);
    QCOMPARE(d.listed(), QStringList({"ExpAdd", "1f", "ExpSub"}));
}

void TestDialogAddImp::confirmAddsTheListedFunctions_data()
{
    QTest::addColumn<QString>("fixture");
    // Dropped before the functions are listed; without one the DLL name is typed.
    QTest::addColumn<bool>("dropHexNamed");
    QTest::addColumn<QStringList>("functions");
    QTest::addColumn<QStringList>("imported");

    QTest::newRow("PE32 name and ordinal")
        << "hello32.exe" << false << QStringList{"ExitProcess", "1f"} << QStringList{"ExitProcess", "8000001f"};
    QTest::newRow("PE32+ ordinal and name")
        << "hello64.exe" << false << QStringList{"1f", "ExitProcess"} << QStringList{"800000000000001f", "ExitProcess"};
    // Hexadecimal-looking names are ordinals unless the dropped DLL exports them.
    QTest::newRow("PE32 hexadecimal names")
        << "hello32.exe" << false << QStringList{"Add", "Beef"} << QStringList{"80000add", "8000beef"};
    QTest::newRow("PE32+ ordinal beyond 16 bits is a name")
        << "hello64.exe" << false << QStringList{"Add", "12345"} << QStringList{"8000000000000add", "12345"};
    QTest::newRow("exported name that reads as hex")
        << "hello64.exe" << true << QStringList{"Add", "1f", "Beta"} << QStringList{"Add", "800000000000001f", "Beta"};
    QTest::newRow("PE32 exported name that reads as hex")
        << "hello32.exe" << true << QStringList{"Add", "Add"} << QStringList{"Add", "Add"};
}

void TestDialogAddImp::confirmAddsTheListedFunctions()
{
    QFETCH(QString, fixture);
    QFETCH(bool, dropHexNamed);
    QFETCH(QStringList, functions);
    QFETCH(QStringList, imported);
    Dialog d(readFile(fixturePath(fixture)));
    const QStringList dllsBefore = importedDlls(*d.image);
    const int sectionsBefore = d.image->sectionCount();
    QString dll = QStringLiteral("mine.dll");
    if (dropHexNamed) {
        QVERIFY(d.drop(hexNamedPath));
        dll = QStringLiteral("hexnames.dll");
        d.child<QComboBox>("comboBox_api")->clearEditText();
    } else {
        d.typeDll(dll);
    }
    // Nothing reads the check box: a checked box imports names no DLL exports.
    d.child<QCheckBox>("checkBox_funcIsTrue")->setChecked(true);
    d.add(functions);
    d.click("btn_confirm");

    QVERIFY(!d.dialog->isVisible());
    QCOMPARE(d.image->sectionCount(), sectionsBefore + 1);
    QCOMPARE(sectionName(d.image->sectionHeader(sectionsBefore)), QStringLiteral("impdir"));
    QCOMPARE(importedDlls(*d.image), dllsBefore + QStringList{dll});
    QCOMPARE(importedFunctions(*d.image, dll), imported);
    QCOMPARE(checkLayout(bufferOf(*d.image)), QStringList());
}

void TestDialogAddImp::failedConfirmationChangesNothing_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("dll");
    QTest::addColumn<QStringList>("functions");
    QTest::addColumn<QString>("reason");
    const QByteArray hello64 = readFile(fixturePath("hello64.exe"));
    QTest::newRow("empty list") << hello64 << "mine.dll" << QStringList() << "没有要导入的函数";
    QTest::newRow("no DLL name") << hello64 << "" << QStringList{"ExitProcess"} << "DLL名称无效";
    QTest::newRow("image without imports")
        << PeBuilder().build() << "mine.dll" << QStringList{"ExitProcess"} << "没有导入表";
}

void TestDialogAddImp::failedConfirmationChangesNothing()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, dll);
    QFETCH(QStringList, functions);
    QFETCH(QString, reason);
    Dialog d(file);
    d.typeDll(dll);
    d.add(functions);
    d.click("btn_confirm");
    QVERIFY(d.dialog->isVisible());
    QCOMPARE(d.child<QLabel>("label_reason")->text(), reason);
    QCOMPARE(bufferOf(*d.image), file);
    QCOMPARE(d.listed(), functions);
}

void TestDialogAddImp::fullSectionTableIsMergedFirst()
{
    Dialog d(readFile(fixturePath("hello64.exe")));
    const QStringList dllsBefore = importedDlls(*d.image);
    while (d.image->addSection(".fill", 0x200)) {
    }
    QVERIFY(d.image->sectionCount() > 2);
    QVERIFY(d.drop(fixturePath("sayhi64.dll")));
    QTest::mouseClick(d.child<QToolButton>("tool_addFun"), Qt::LeftButton);
    d.click("btn_confirm");

    QVERIFY(!d.dialog->isVisible());
    QCOMPARE(d.image->sectionCount(), 2);
    QCOMPARE(sectionName(d.image->sectionHeader(0)), QStringLiteral(".text"));
    QCOMPARE(sectionName(d.image->sectionHeader(1)), QStringLiteral("impdir"));
    QCOMPARE(importedDlls(*d.image), dllsBefore + QStringList{"sayhi64.dll"});
    QCOMPARE(importedFunctions(*d.image, "sayhi64.dll"), QStringList{"SayHi"});
    QCOMPARE(checkLayout(bufferOf(*d.image)), QStringList());
}

void TestDialogAddImp::cancelClosesWithoutChange()
{
    const QByteArray file = readFile(fixturePath("hello32.exe"));
    Dialog d(file);
    QVERIFY(d.drop(fixturePath("exports32.dll")));
    d.add({"ExpSub"});
    d.click("btn_cancel");
    QVERIFY(!d.dialog->isVisible());
    QCOMPARE(bufferOf(*d.image), file);
}

void TestDialogAddImp::onlyRegularFilesAreRead()
{
    // A FIFO would block a read until a writer came; a folder has no bytes.
    const QString fifo = folder.filePath("pipe.dll");
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    const QString directory = folder.filePath("folder.dll");
    QVERIFY(QDir().mkpath(directory));
    for (const QString& path : {fifo, directory}) {
        Dialog d(readFile(fixturePath("hello64.exe")));
        d.drop(path);
        QCOMPARE(d.child<QComboBox>("comboBox_api")->count(), 0);
        QCOMPARE(d.child<QLabel>("label_reason")->text(), QStringLiteral("无法读取文件：不是普通文件"));
    }
}

void TestDialogAddImp::checkBoxRefusesWhatTheDllDoesNotExport_data()
{
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("dropped");
    QTest::addColumn<QStringList>("functions");
    QTest::addColumn<QString>("reason"); // empty: added
    QTest::newRow("checked, all exported") << true << true << QStringList{"ExpSub", "7"} << "";
    QTest::newRow("checked, a name missing") << true << true << QStringList{"ExpSub", "Nope"} << "导入函数不存在：Nope";
    QTest::newRow("checked, an ordinal missing") << true << true << QStringList{"3"} << "导入函数不存在：3";
    QTest::newRow("unchecked") << false << true << QStringList{"Nope"} << "";
    QTest::newRow("checked, no DLL dropped") << true << false << QStringList{"Nope"} << "";
}

void TestDialogAddImp::checkBoxRefusesWhatTheDllDoesNotExport()
{
    QFETCH(bool, checked);
    QFETCH(bool, dropped);
    QFETCH(QStringList, functions);
    QFETCH(QString, reason);
    const QByteArray file = readFile(fixturePath("hello32.exe"));
    Dialog d(file);
    if (dropped)
        QVERIFY(d.drop(fixturePath("exports32.dll")));
    else
        d.typeDll(QStringLiteral("exports32.dll"));
    d.child<QCheckBox>("checkBox_funcIsTrue")->setChecked(checked);
    // The drop shows the first export in the drop-down; the user types over it.
    d.child<QComboBox>("comboBox_api")->clearEditText();
    d.add(functions);
    d.click("btn_confirm");
    if (reason.isEmpty()) {
        QVERIFY2(!d.dialog->isVisible(), qPrintable(d.child<QLabel>("label_reason")->text()));
        QVERIFY(bufferOf(*d.image) != file);
        return;
    }
    QVERIFY(d.dialog->isVisible());
    QCOMPARE(d.child<QLabel>("label_reason")->text(), reason);
    QCOMPARE(bufferOf(*d.image), file);
}

QTEST_MAIN(TestDialogAddImp)
#include "tst_dialogaddimp.moc"
