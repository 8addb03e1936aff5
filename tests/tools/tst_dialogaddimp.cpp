// The import addition dialog: its form, the export listing of a dropped DLL,
// the function list with names and "#" ordinals, and what a confirmation
// writes into the image or, when it fails, leaves alone.

#include "dialogaddimp.h"
#include "peimage.h"

#include "fixtures.h"
#include "layoutcheck.h"
#include "pebuilder.h"
#include "winerunner.h"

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
#include <QProcess>
#include <QProcessEnvironment>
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
    return QByteArray(reinterpret_cast<const char*>(image.fileBuffer()), int(image.fileSize()));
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
    const qint64 first = image.importDescriptors() ? image.offsetOf(image.importDescriptors()) : -1;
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
    const auto* descriptor = image.at<IMAGE_IMPORT_DESCRIPTOR>(quint64(image.offsetOf(image.importDescriptors())) +
                                                               quint64(index) * sizeof(IMAGE_IMPORT_DESCRIPTOR));
    if (descriptor->FirstThunk != descriptor->OriginalFirstThunk)
        return {QStringLiteral("<FirstThunk differs>")};
    const quint64 size = image.is32Bit() ? 4 : 8;
    const quint64 thunks = image.rvaToFoa(descriptor->OriginalFirstThunk);
    for (quint64 i = 0;; ++i) {
        const quint64 thunk = image.is32Bit() ? image.valueAt<quint32>(thunks + i * size).value_or(0)
                                            : image.valueAt<quint64>(thunks + i * size).value_or(0);
        if (thunk == 0)
            break;
        const bool byOrdinal = image.is32Bit() ? (thunk & 0x80000000u) : (thunk >> 63);
        if (byOrdinal)
            functions << QString::number(thunk, 16);
        else
            functions << QString::fromLocal8Bit(image.stringAt(image.rvaToFoa(quint32(thunk)) + 2));
    }
    return functions;
}

// PE32+ DLL exporting, with Base 0x1d, "Add" (0x1d) and "Beta" (0x1e) by
// name, one function by ordinal 0x1f alone and "#5" (0x20) by name. "Add"
// reads as a hexadecimal number, "#5" as an ordinal text.
QByteArray hexNamedDll()
{
    PeBuilder builder(PeBuilder::Format::Pe32Plus);
    builder.setFileCharacteristics(0x2022);
    builder.setDataDirectory(IMAGE_DIRECTORY_ENTRY_EXPORT, 0x1000, 0x100);
    builder.putRva32(0x100C, 0x10A0); // Name
    builder.putRva32(0x1010, 0x1D);   // Base
    builder.putRva32(0x1014, 4);      // NumberOfFunctions
    builder.putRva32(0x1018, 3);      // NumberOfNames
    builder.putRva32(0x101C, 0x1040); // AddressOfFunctions
    builder.putRva32(0x1020, 0x1050); // AddressOfNames
    builder.putRva32(0x1024, 0x1060); // AddressOfNameOrdinals
    for (quint32 i = 0; i < 4; ++i)
        builder.putRva32(0x1040 + 4 * i, 0x1100 + 4 * i);
    // The name table in the loader's sorted order: "#5", "Add", "Beta".
    builder.putRva32(0x1050, 0x10B0).putRva32(0x1054, 0x1080).putRva32(0x1058, 0x1090);
    builder.putRva16(0x1060, 3).putRva16(0x1062, 0).putRva16(0x1064, 1);
    builder.putBytesAtRva(0x1080, QByteArray("Add", 4));
    builder.putBytesAtRva(0x1090, QByteArray("Beta", 5));
    builder.putBytesAtRva(0x10A0, QByteArray("hexnames.dll", 13));
    builder.putBytesAtRva(0x10B0, QByteArray("#5", 3));
    return builder.build();
}

// sayhi64.dll with its one export, "SayHi", renamed "Face": a name that
// reads as the 16-bit number 0xface.
QByteArray faceDll()
{
    QByteArray bytes = readFile(fixturePath("sayhi64.dll"));
    const std::unique_ptr<PeImage> dll(PeImage::fromBytes(bytes));
    if (!dll || !dll->exportDirectory() || dll->exportDirectory()->NumberOfNames != 1)
        return {};
    const quint32 nameRva = dll->valueAt<quint32>(dll->rvaToFoa(dll->exportDirectory()->AddressOfNames)).value_or(0);
    const quint32 at = dll->rvaToFoa(nameRva);
    if (at == 0 || bytes.mid(int(at), 6) != QByteArray("SayHi", 6))
        return {};
    bytes.replace(int(at), 6, QByteArray("Face\0\0", 6));
    return bytes;
}

// Wine with the loader's module warnings on, which name every import it
// cannot resolve ("No implementation for faces.dll.64206 imported from …").
// A prefix of its own, as the shared runner keeps its warnings off; its
// server is stopped before the folder goes.
class WinePrefixOfOwn {
public:
    explicit WinePrefixOfOwn(const QString& folder)
    {
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("WINEPREFIX"), folder);
        env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("warn+module"));
        env.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml="));
    }
    ~WinePrefixOfOwn()
    {
        QProcess server;
        server.setProcessEnvironment(env);
        server.start(QStringLiteral("wineserver"), {QStringLiteral("-k")});
        server.waitForFinished(10000);
    }
    WineResult run(const QString& exePath) const
    {
        WineResult result;
        QProcess wine;
        wine.setProcessEnvironment(env);
        wine.setProcessChannelMode(QProcess::MergedChannels);
        wine.setWorkingDirectory(QFileInfo(exePath).absolutePath());
        wine.start(QStringLiteral("wine"), {exePath});
        result.started = wine.waitForStarted();
        if (!wine.waitForFinished(120000)) {
            wine.kill();
            wine.waitForFinished();
        } else if (wine.exitStatus() == QProcess::NormalExit) {
            result.exitCode = wine.exitCode();
        }
        result.output = QString::fromLocal8Bit(wine.readAll()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        return result;
    }

private:
    QProcessEnvironment env;
};

// pefile's reading of the functions a file imports from `dll`: "name" for an
// import by name, "#ordinal" (hexadecimal) for one by ordinal.
QStringList pefileImports(const QString& path, const QString& dll)
{
    const char* script = R"(
import sys, pefile
pe = pefile.PE(sys.argv[1])
for entry in pe.DIRECTORY_ENTRY_IMPORT:
    if entry.dll.decode() == sys.argv[2]:
        for i in entry.imports:
            print('#%x' % i.ordinal if i.import_by_ordinal else i.name.decode())
)";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path, dll});
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return {QStringLiteral("<pefile failed>"), QString::fromUtf8(python.readAllStandardError())};
    return QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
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
    void plusReadsANameOrAnOrdinal_data();
    void plusReadsANameOrAnOrdinal();
    void choiceIsShownWhereItIsTyped();
    void exportedNamesAndOrdinalsAreListedApart();
    void confirmAddsTheListedFunctions_data();
    void confirmAddsTheListedFunctions();
    void failedConfirmationChangesNothing_data();
    void failedConfirmationChangesNothing();
    void fullSectionTableIsMergedFirst();
    void cancelClosesWithoutChange();
    void hexLookingNameIsLoadedByName();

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
    // Every function of the address table, also past its zero entry (ordinal
    // 3 is unused); one without a name as "#" and its ordinal.
    const QStringList fixtureExports{"ExpAdd", "ExpSub", "#4", "ExpMul", "ExpAliasAdd", "#7"};
    QTest::newRow("exports64.dll") << fixturePath("exports64.dll") << fixtureExports;
    QTest::newRow("exports32.dll") << fixturePath("exports32.dll") << fixtureExports;
    QTest::newRow("sayhi64.dll") << fixturePath("sayhi64.dll") << QStringList{"SayHi"};
    // A function without a name as its ordinal, a name beginning with "#" doubled.
    QTest::newRow("unnamed function as #ordinal") << QString() << QStringList{"Add", "Beta", "#1f", "##5"};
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
    d.add({"#1f", "ExpSub"});
    QCOMPARE(d.listed(), QStringList({"ExpAdd", "ExpSub", "#1f", "ExpSub"}));

    auto* list = d.child<QListWidget>("listWidget_funcData");
    list->setCurrentRow(1);
    QTest::mouseClick(minus, Qt::LeftButton);
    QCOMPARE(d.listed(), QStringList({"ExpAdd", "#1f", "ExpSub"}));
    list->setCurrentRow(-1);
    QTest::mouseClick(minus, Qt::LeftButton);
    QCOMPARE(d.listed(), QStringList({"ExpAdd", "#1f", "ExpSub"}));
}

void TestDialogAddImp::plusReadsANameOrAnOrdinal_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("listed"); // empty: refused
    QTest::addColumn<QString>("reason");
    const QString notNumber = QStringLiteral("序号不是16进制数：%1");
    const QString outOfRange = QStringLiteral("序号超出范围（1 到 ffff）：%1");
    // Only "#" makes an ordinal: texts that read as numbers are names.
    for (const char* name : {"Add", "Face", "Beef", "1f", "10000", "0x1f", "ExitProcess", "a#1"})
        QTest::newRow(name) << name << name << "";
    // The number after "#" as qvpe's --ordinal reads it, listed in one form.
    QTest::newRow("#1f") << "#1f"
                         << "#1f"
                         << "";
    QTest::newRow("#0x1F") << "#0x1F"
                           << "#1f"
                           << "";
    QTest::newRow("#001") << "#001"
                          << "#1"
                          << "";
    QTest::newRow("# 7") << "# 7"
                         << "#7"
                         << "";
    QTest::newRow("#ffff") << "#ffff"
                           << "#ffff"
                           << "";
    // "##" is a name that begins with "#".
    QTest::newRow("##5") << "##5"
                         << "##5"
                         << "";
    QTest::newRow("##") << "##"
                        << "##"
                        << "";
    // Never a name when it is no ordinal.
    QTest::newRow("#0") << "#0"
                        << "" << outOfRange.arg("#0");
    QTest::newRow("#10000") << "#10000"
                            << "" << outOfRange.arg("#10000");
    QTest::newRow("#0x10000") << "#0x10000"
                              << "" << outOfRange.arg("#0x10000");
    QTest::newRow("#beyond 64 bits") << "#123456789abcdef01"
                                     << "" << outOfRange.arg("#123456789abcdef01");
    QTest::newRow("#") << "#"
                       << "" << notNumber.arg("#");
    QTest::newRow("#Add1g") << "#Add1g"
                            << "" << notNumber.arg("#Add1g");
    QTest::newRow("#-1") << "#-1"
                         << "" << notNumber.arg("#-1");
    QTest::newRow("#0x") << "#0x"
                         << "" << notNumber.arg("#0x");
}

void TestDialogAddImp::plusReadsANameOrAnOrdinal()
{
    QFETCH(QString, typed);
    QFETCH(QString, listed);
    QFETCH(QString, reason);
    Dialog d(readFile(fixturePath("hello32.exe")));
    d.typeDll(QStringLiteral("mine.dll"));
    d.add({typed});
    auto* label = d.child<QLabel>("label_reason");
    if (listed.isEmpty()) {
        // The text stays in the line to be mended.
        QCOMPARE(d.listed(), QStringList());
        QCOMPARE(label->text(), reason);
        QCOMPARE(d.child<QComboBox>("comboBox_api")->currentText(), typed);
        return;
    }
    QCOMPARE(d.listed(), QStringList{listed});
    QCOMPARE(label->text(), QString());
    // What is listed is what is imported.
    d.click("btn_confirm");
    QVERIFY2(!d.dialog->isVisible(), qPrintable(label->text()));
    const QStringList imported = importedFunctions(*d.image, QStringLiteral("mine.dll"));
    QCOMPARE(imported.size(), 1);
    if (listed.startsWith(QLatin1String("##")))
        QCOMPARE(imported.first(), listed.mid(1));
    else if (listed.startsWith(QLatin1Char('#')))
        QCOMPARE(imported.first(), QString::number(0x80000000u | listed.mid(1).toUInt(nullptr, 16), 16));
    else
        QCOMPARE(imported.first(), listed);
}

void TestDialogAddImp::choiceIsShownWhereItIsTyped()
{
    Dialog d(readFile(fixturePath("hello64.exe")));
    auto* combo = d.child<QComboBox>("comboBox_api");
    QCOMPARE(combo->lineEdit()->placeholderText(), QStringLiteral("名称/#序号"));
    QVERIFY(combo->toolTip().contains(QStringLiteral("##名称")));
    QVERIFY(combo->toolTip().contains(QStringLiteral("#1f")));
    // A refusal by "+" is gone once a text is taken.
    d.add({"#0"});
    d.child<QComboBox>("comboBox_api")->clearEditText();
    d.add({"Add"});
    QCOMPARE(d.listed(), QStringList{"Add"});
    QCOMPARE(d.child<QLabel>("label_reason")->text(), QString());
}

void TestDialogAddImp::exportedNamesAndOrdinalsAreListedApart()
{
    // Choosing each offered export in turn imports it as the DLL exports it.
    Dialog d(readFile(fixturePath("hello64.exe")));
    QVERIFY(d.drop(hexNamedPath));
    auto* combo = d.child<QComboBox>("comboBox_api");
    for (int i = 0; i < combo->count(); ++i) {
        combo->setCurrentIndex(i);
        QTest::mouseClick(d.child<QToolButton>("tool_addFun"), Qt::LeftButton);
    }
    QCOMPARE(d.listed(), QStringList({"Add", "Beta", "#1f", "##5"}));
    d.child<QCheckBox>("checkBox_funcIsTrue")->setChecked(true);
    d.click("btn_confirm");
    QVERIFY2(!d.dialog->isVisible(), qPrintable(d.child<QLabel>("label_reason")->text()));
    QCOMPARE(importedFunctions(*d.image, QStringLiteral("hexnames.dll")),
             QStringList({"Add", "Beta", "800000000000001f", "#5"}));
}

void TestDialogAddImp::confirmAddsTheListedFunctions_data()
{
    QTest::addColumn<QString>("fixture");
    // Dropped before the functions are listed; without one the DLL name is typed.
    QTest::addColumn<bool>("dropHexNamed");
    QTest::addColumn<QStringList>("functions");
    QTest::addColumn<QStringList>("imported");

    QTest::newRow("PE32 name and ordinal")
        << "hello32.exe" << false << QStringList{"ExitProcess", "#1f"} << QStringList{"ExitProcess", "8000001f"};
    QTest::newRow("PE32+ ordinal and name") << "hello64.exe" << false << QStringList{"#1f", "ExitProcess"}
                                            << QStringList{"800000000000001f", "ExitProcess"};
    // Names that read as numbers stay names, with or without a DLL dropped.
    QTest::newRow("PE32 hexadecimal names")
        << "hello32.exe" << false << QStringList{"Add", "Beef", "10000"} << QStringList{"Add", "Beef", "10000"};
    QTest::newRow("PE32+ hexadecimal names")
        << "hello64.exe" << false << QStringList{"Add", "Face", "10000"} << QStringList{"Add", "Face", "10000"};
    QTest::newRow("PE32 the same numbers as ordinals")
        << "hello32.exe" << false << QStringList{"#Add", "#Beef", "#ffff"}
        << QStringList{"80000add", "8000beef", "8000ffff"};
    QTest::newRow("PE32+ the same numbers as ordinals")
        << "hello64.exe" << false << QStringList{"#Add", "#Face", "#ffff"}
        << QStringList{"8000000000000add", "800000000000face", "800000000000ffff"};
    QTest::newRow("exported name that reads as hex")
        << "hello64.exe" << true << QStringList{"Add", "#1f", "Beta"} << QStringList{"Add", "800000000000001f", "Beta"};
    QTest::newRow("PE32 exported name that reads as hex")
        << "hello32.exe" << true << QStringList{"Add", "Add"} << QStringList{"Add", "Add"};
    QTest::newRow("exported name beginning with #")
        << "hello64.exe" << true << QStringList{"##5", "#20"} << QStringList{"#5", "8000000000000020"};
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
    // Checked: every function is one the dropped DLL exports, and without a
    // dropped DLL there is nothing to check against.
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
    QTest::newRow("checked, all exported") << true << true << QStringList{"ExpSub", "#7", "#1"} << "";
    QTest::newRow("checked, a name missing") << true << true << QStringList{"ExpSub", "Nope"} << "导入函数不存在：Nope";
    QTest::newRow("checked, an ordinal missing") << true << true << QStringList{"#3"} << "导入函数不存在：#3";
    // Names are checked against names, ordinals against ordinals: ordinal 7
    // is exported, a function named "7" is not.
    QTest::newRow("checked, a name that reads as an exported ordinal")
        << true << true << QStringList{"#7", "7"} << "导入函数不存在：7";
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

// "Face" reads as 0xface. Typed as a name it is imported by name: pefile
// reads it so, and the loader resolves it against the DLL's name and runs
// the program. Typed "#face" it is the ordinal, which the DLL lacks.
void TestDialogAddImp::hexLookingNameIsLoadedByName()
{
    // The oracles must be there: a skipped run would prove nothing.
    QVERIFY2(wineAvailable(), "wine is not installed");
    QVERIFY2(QFileInfo::exists(QStringLiteral("/usr/bin/python3")), "python3-pefile is not installed");
    QTemporaryDir run;
    QVERIFY(run.isValid());
    const QByteArray dll = faceDll();
    QVERIFY(!dll.isEmpty());
    const QString dllPath = run.filePath("faces.dll");
    QVERIFY(writeFile(dllPath, dll));
    const QByteArray original = readFile(fixturePath("hello64.exe"));
    const QString byName = run.filePath("byname.exe");
    const QString byOrdinal = run.filePath("byordinal.exe");

    // Typed, with no DLL to tell names from numbers.
    {
        Dialog d(original);
        d.typeDll(QStringLiteral("faces.dll"));
        d.add({"Face"});
        d.click("btn_confirm");
        QVERIFY2(!d.dialog->isVisible(), qPrintable(d.child<QLabel>("label_reason")->text()));
        QCOMPARE(importedFunctions(*d.image, "faces.dll"), QStringList{"Face"});
        QVERIFY(writeFile(byName, bufferOf(*d.image)));
    }
    // Dropped and checked: the ordinal is refused, as the DLL has none of
    // that number; the name gives the same file as typed.
    {
        Dialog d(original);
        QVERIFY(d.drop(dllPath));
        QCOMPARE(d.apis(), QStringList{"Face"});
        d.child<QComboBox>("comboBox_api")->clearEditText();
        d.child<QCheckBox>("checkBox_funcIsTrue")->setChecked(true);
        d.add({"#face"});
        d.click("btn_confirm");
        QVERIFY(d.dialog->isVisible());
        QCOMPARE(d.child<QLabel>("label_reason")->text(), QStringLiteral("导入函数不存在：#face"));
        QCOMPARE(bufferOf(*d.image), original);
        d.child<QListWidget>("listWidget_funcData")->setCurrentRow(0);
        QTest::mouseClick(d.child<QToolButton>("tool_dedlFun"), Qt::LeftButton);
        d.add({"Face"});
        d.click("btn_confirm");
        QVERIFY2(!d.dialog->isVisible(), qPrintable(d.child<QLabel>("label_reason")->text()));
        QCOMPARE(bufferOf(*d.image), readFile(byName));
    }
    {
        Dialog d(original);
        QVERIFY(d.drop(dllPath));
        d.child<QComboBox>("comboBox_api")->clearEditText();
        d.add({"#face"});
        d.click("btn_confirm");
        QVERIFY2(!d.dialog->isVisible(), qPrintable(d.child<QLabel>("label_reason")->text()));
        QVERIFY(writeFile(byOrdinal, bufferOf(*d.image)));
    }
    QCOMPARE(pefileImports(byName, "faces.dll"), QStringList{"Face"});
    QCOMPARE(pefileImports(byOrdinal, "faces.dll"), QStringList{"#face"});

    // Wine starts a program whose import it cannot resolve (Windows refuses
    // it) and only warns, so its module warnings are the loader's answer.
    const WinePrefixOfOwn prefix(run.filePath("prefix"));
    const WineResult named = prefix.run(byName);
    const QString unresolved = QStringLiteral("No implementation for faces.dll.");
    QVERIFY2(named.output.contains(QStringLiteral("sayhi loaded\n")), qPrintable(named.output));
    QVERIFY2(named.output.contains(QStringLiteral("hello from quorvane fixture\n")), qPrintable(named.output));
    QVERIFY2(!named.output.contains(unresolved), qPrintable(named.output));
    QCOMPARE(named.exitCode, 0);
    // The control shows that the warning is seen: 64206 is 0xface.
    const WineResult numbered = prefix.run(byOrdinal);
    QVERIFY2(numbered.output.contains(unresolved + QStringLiteral("64206 ")), qPrintable(numbered.output));
}

QTEST_MAIN(TestDialogAddImp)
#include "tst_dialogaddimp.moc"
