// Starting the program: what the command line asks for, --help and
// --version without a display, the file given opened as a drop opens it,
// and the recent files of the 文件 menu.

#include "appsettings.h"
#include "commandline.h"
#include "fixtures.h"
#include "languages.h"
#include "mainwindow.h"
#include "mymenubar.h"
#include "peimage.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include <memory>

// Registers the enum with Qt's meta-type system, so QTest::addColumn<CommandLine::Action> and
// QFETCH can store and read it in the data table of arguments().
Q_DECLARE_METATYPE(CommandLine::Action)

namespace {

// The environment of a started program without a display, with the
// settings of `config` and only the locale variables given ("LANG=C").
QProcessEnvironment programEnvironment(const QString& config, const QStringList& locale)
{
    // Starts from this process's own environment, so the child still finds its libraries and
    // paths. Only the display and locale variables are taken out below.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With every display variable removed, a child that needed a window system could not start.
    // With every locale variable removed, the child's language is decided only by the `locale`
    // entries and by the stored settings.
    for (const char* name :
         {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        environment.remove(QString::fromLatin1(name));
    // Points the child's per-user settings at `config`. The child then reads the language chosen
    // by this process and writes its recent files where the test can look, never into the user's
    // own configuration.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    // Each entry is split at its first '='. For "LANGUAGE=en:zh_CN" the name is "LANGUAGE" and the
    // value is "en:zh_CN". section(…, 1) keeps any later '=' in the value, and an entry without
    // '=' gets an empty value.
    for (const QString& variable : locale)
        environment.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    return environment;
}

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void arguments_data();
    void arguments();
    void helpAndVersionNeedNoDisplay();
    void quitAfterOpen_data();
    void quitAfterOpen();
    void languageFollowsTheLocale_data();
    void languageFollowsTheLocale();
    void givenFileOpensAsADrop();
    void recentFilesListTheLastOpened();
    void qtSpeaksTheInterfaceLanguage();

private:
    // One temporary folder serves the whole test object. initTestCase sends this process's
    // settings into its "config" subfolder, programEnvironment gives the same subfolder to started
    // programs, and several tests put links, copies and text files in it.
    QTemporaryDir dir;
};

void TestCommandLine::initTestCase()
{
    QVERIFY(dir.isValid());
    // Must run before any test touches settings. From here on, QSettings made in this process live
    // under the same folder the started programs get as XDG_CONFIG_HOME. A language stored here is
    // therefore what the child reads, and recent files written by windows made here stay out of
    // the user's settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("config"));
}

void TestCommandLine::arguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CommandLine::Action>("action");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("textHas");
    using A = CommandLine::Action;
    // `textHas` is a piece the parsed text must contain. An empty QString is contained in any
    // text, so rows without one check nothing about the text.
    QTest::newRow("nothing") << QStringList{} << A::Run << QString() << QString();
    QTest::newRow("a file") << QStringList{"prog.exe"} << A::Run << "prog.exe" << QString();
    // Only the first file is kept; the extra one is dropped without failing the parse.
    QTest::newRow("several files open the first") << QStringList{"a.exe", "b.dll"} << A::Run << "a.exe" << QString();
    // Qt's own platform options are accepted and skipped rather than reported as unknown, so the
    // file after them is still found.
    QTest::newRow("Qt's own options") << QStringList{"-platform", "offscreen", "-reverse", "prog.exe"} << A::Run
                                      << "prog.exe" << QString();
    // --help wins over a file given with it: the action is Print and no file is kept.
    QTest::newRow("--help") << QStringList{"--help", "prog.exe"} << A::Print << QString() << "用法: quorvane";
    QTest::newRow("-h") << QStringList{"-h"} << A::Print << QString() << "--version";
    QTest::newRow("--version") << QStringList{"--version"} << A::Print << QString() << "quorvane ";
    // Failing rows expect the offending option or language code to appear in the message.
    QTest::newRow("unknown option") << QStringList{"--bogus"} << A::Fail << QString() << "bogus";
    QTest::newRow("English") << QStringList{"--lang", "en", "prog.exe"} << A::Run << "prog.exe" << QString();
    QTest::newRow("unknown language") << QStringList{"--lang", "xx"} << A::Fail << QString() << "xx";
    // After "--" nothing is an option, so "-h" is taken as the file to open.
    QTest::newRow("a file named like an option after --") << QStringList{"--", "-h"} << A::Run << "-h" << QString();
}

void TestCommandLine::arguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(CommandLine::Action, action);
    QFETCH(QString, file);
    QFETCH(QString, textHas);
    // The program name is put first, as argv[0] would be, so the data rows list only the
    // arguments.
    const CommandLine command = parseCommandLine(QStringList{"quorvane"} + arguments);
    QCOMPARE(command.action, action);
    QCOMPARE(command.file, file);
    // On failure, QVERIFY2 prints the whole text the parser produced.
    QVERIFY2(command.text.contains(textHas), qPrintable(command.text));
}

void TestCommandLine::helpAndVersionNeedNoDisplay()
{
    // A Chinese locale and the settings of this test: what the program
    // speaks otherwise is languageFollowsTheLocale's.
    const QProcessEnvironment environment = programEnvironment(dir.filePath("config"), {"LANG=C.UTF-8"});
    // Each case gives the arguments, the expected exit code, and pieces that stdout and stderr
    // must contain. An empty piece passes for any output.
    const struct {
        QStringList arguments;
        int exitCode;
        QString out;
        QString err;
    } cases[] = {
        {{"--help"}, 0, "用法: quorvane", ""},
        {{"--version"}, 0, "quorvane ", ""},
        {{"--bogus"}, 2, "", "用法: quorvane"},
        {{"--lang", "en", "--help"}, 0, "Usage: quorvane [options] [file]", ""},
        {{"--lang", "en", "--bogus"}, 2, "", "Usage: quorvane"},
        {{"--lang", "xx", "--help"}, 2, "", "不支持的语言: xx"},
    };
    // Every case starts a fresh process in the same environment. Bad options and an unknown
    // language end with 2. The unknown language is refused in the locale's language even though
    // --help was also asked for.
    for (const auto& c : cases) {
        QProcess program;
        program.setProcessEnvironment(environment);
        // QStringLiteral needs a literal, so the build must define QUORVANE_BINARY as a quoted
        // path to the program.
        program.start(QStringLiteral(QUORVANE_BINARY), c.arguments);
        // A child that waited for a display would run into the 30-second limit and fail here
        // instead of hanging the test.
        QVERIFY(program.waitForFinished(30000));
        // NormalExit rules out a crash, so the exit code compared next is the one the program
        // itself returned.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), c.exitCode);
        // The output is read as UTF-8 so that the Chinese texts compare character for character.
        QVERIFY(QString::fromUtf8(program.readAllStandardOutput()).contains(c.out));
        QVERIFY(QString::fromUtf8(program.readAllStandardError()).contains(c.err));
    }
}

void TestCommandLine::quitAfterOpen_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("opens"); // a PE file given and opened
    QTest::addColumn<int>("exitCode");
    // The option is accepted both before and after the file.
    QTest::newRow("a PE file") << QStringList{"--quit-after-open", fixturePath("hello64.exe")} << true << 0;
    QTest::newRow("after the file") << QStringList{fixturePath("hello32.exe"), "--quit-after-open"} << true << 0;
    QTest::newRow("no file: started and ended") << QStringList{"--quit-after-open"} << false << 0;
    // A file that exists but is no PE file and a path that does not exist both end with exit code
    // 1.
    QTest::newRow("no PE file") << QStringList{"--quit-after-open", QFINDTESTDATA("tst_commandline.cpp")} << false << 1;
    QTest::newRow("a missing file") << QStringList{"--quit-after-open", dir.filePath("missing.exe")} << false << 1;
}

// The window opens the file, builds its pages and ends by itself, saying by
// its exit status whether the file opened.
void TestCommandLine::quitAfterOpen()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, opens);
    QFETCH(int, exitCode);
    // The parse is checked in process first. Every row runs the window, and the flag is set
    // wherever the option stands.
    const CommandLine command = parseCommandLine(QStringList{"quorvane"} + arguments);
    QCOMPARE(command.action, CommandLine::Action::Run);
    QVERIFY(command.quitAfterOpen);
    // Only the row given nothing but the option has no file. Every other row keeps its path, even
    // when that path is no PE file or is missing.
    QCOMPARE(command.file.isEmpty(), arguments.size() == 1);
    // Without the option the flag stays false.
    QVERIFY(!parseCommandLine({"quorvane", fixturePath("hello64.exe")}).quitAfterOpen);

    // A fresh settings folder for each row. A "hello" stored by an earlier row cannot then be
    // found in this row's settings.
    QTemporaryDir config;
    QVERIFY(config.isValid());
    QProcessEnvironment environment = programEnvironment(config.path(), {"LANG=C.UTF-8"});
    // Unlike the help cases, this child builds its window, so it gets Qt's offscreen platform
    // instead of a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(QUORVANE_BINARY), arguments);
    // The limit is longer than for --help because the child opens the file and builds every page
    // before it ends.
    QVERIFY(program.waitForFinished(120000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);
    // Opened, the file is among the recent ones the program stored.
    const QString stored = QString::fromUtf8(readFile(config.filePath("Quorvane/Quorvane.conf")));
    QCOMPARE(stored.contains(QLatin1String("hello")), opens);

    // Told in --help, under --lang.
    const QString help = parseCommandLine({"quorvane", "--help"}).text;
    // The new option is listed after --lang and before the heading of the arguments section.
    QVERIFY(help.indexOf(QLatin1String("--lang")) < help.indexOf(QLatin1String("--quit-after-open")));
    QVERIFY(help.indexOf(QLatin1String("--quit-after-open")) < help.indexOf(QStringLiteral("参数:")));
}

// --lang first, then the language chosen in 设置, then the locale's.
void TestCommandLine::languageFollowsTheLocale_data()
{
    QTest::addColumn<QStringList>("locale");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("english");
    // Most rows only ask for help; what is compared is the language of the usage line.
    const QStringList help{"--help"};
    const QString none;
    // With no locale variable, and with LANG=C, the program speaks Chinese.
    QTest::newRow("no locale") << QStringList{} << none << help << false;
    QTest::newRow("LANG=en_US.UTF-8") << QStringList{"LANG=en_US.UTF-8"} << none << help << true;
    QTest::newRow("LANG=C") << QStringList{"LANG=C"} << none << help << false;
    // LANGUAGE's first entry, "en", decides over LANG=C.
    QTest::newRow("LANGUAGE's first entry") << QStringList{"LANGUAGE=en:zh_CN", "LANG=C"} << none << help << true;
    // LC_MESSAGES decides over LANG when both are set.
    QTest::newRow("LC_MESSAGES over LANG")
        << QStringList{"LC_MESSAGES=zh_CN.UTF-8", "LANG=en_US.UTF-8"} << none << help << false;
    // A language stored in the settings decides over the locale, in both directions.
    QTest::newRow("chosen Chinese over the locale") << QStringList{"LANG=en_US.UTF-8"} << "zh_CN" << help << false;
    QTest::newRow("chosen English over the locale") << QStringList{"LANG=zh_CN.UTF-8"} << "en" << help << true;
    // --lang decides over the stored choice. The short -h is used here to show it works after
    // --lang too.
    QTest::newRow("--lang over the choice")
        << QStringList{"LANG=C"} << "zh_CN" << QStringList{"--lang", "en", "-h"} << true;
    // The refusal of an unknown code is written in the locale's language, English here. The usage
    // line follows in the same language.
    QTest::newRow("an unknown --lang refused in the locale's")
        << QStringList{"LANG=en_US.UTF-8"} << none << QStringList{"--lang", "xx"} << true;
}

void TestCommandLine::languageFollowsTheLocale()
{
    QFETCH(QStringList, locale);
    QFETCH(QString, chosen);
    QFETCH(QStringList, arguments);
    QFETCH(bool, english);
    // Clears any language left by an earlier row before the child starts, so rows without a choice
    // see only their locale. These settings sit in the folder the child reads, since initTestCase
    // pointed them there.
    QSettings(QStringLiteral("Quorvane"), QStringLiteral("Quorvane")).remove(QStringLiteral("interface/language"));
    // Only rows with a choice store one.
    if (!chosen.isEmpty())
        AppSettings().setLanguage(chosen);
    QProcess program;
    program.setProcessEnvironment(programEnvironment(dir.filePath("config"), locale));
    program.start(QStringLiteral(QUORVANE_BINARY), arguments);
    QVERIFY(program.waitForFinished(30000));
    // Cleared again as soon as the child ends, so the choice does not reach later rows or tests.
    QSettings(QStringLiteral("Quorvane"), QStringLiteral("Quorvane")).remove(QStringLiteral("interface/language"));
    // Exit code 0 means help was printed. Only rows given "xx" may fail, as the next line checks.
    const bool help = program.exitCode() == 0;
    QCOMPARE(help, !arguments.contains(QStringLiteral("xx")));
    // Help goes to stdout; a refusal, with the usage line, goes to stderr.
    const QString text = QString::fromUtf8(help ? program.readAllStandardOutput() : program.readAllStandardError());
    const QString usage = english ? QStringLiteral("Usage: quorvane") : QStringLiteral("用法: quorvane");
    QVERIFY2(text.contains(usage), qPrintable(text));
    // The refusal line itself is checked only in failing rows, in the same language as the usage
    // line.
    if (!help)
        QVERIFY2(
            text.contains(english ? QStringLiteral("Unsupported language: xx") : QStringLiteral("不支持的语言: xx")),
            qPrintable(text));
}

void TestCommandLine::givenFileOpensAsADrop()
{
    MainWindow window;
    window.show();
    // openGiven is the way a file named on the command line is opened.
    window.openGiven(fixturePath("hello64.exe"));
    QVERIFY(window.shownImage());
    // A link opens its target.
    const QString link = dir.filePath("link.exe");
    // The link is a second name for hello32.exe. The shown image must report the target's path, so
    // the link is followed before opening.
    QVERIFY(QFile::link(fixturePath("hello32.exe"), link));
    window.openGiven(link);
    QVERIFY(window.shownImage());
    QCOMPARE(window.shownImage()->filePath(), fixturePath("hello32.exe"));
    // A folder is no file, a missing file is none; a text file is no PE file.
    auto* summary = window.findChild<QTreeView*>("treeView_peInfo");
    // A directory and a missing path each get their own message.
    const QPair<QString, QString> notFiles[] = {{dir.path(), QStringLiteral("不是文件!")},
                                                {dir.filePath("missing.exe"), QStringLiteral("文件不存在")}};
    for (const auto& [path, said] : notFiles) {
        window.openGiven(path);
        QCOMPARE(summary->model()->index(0, 0).data().toString(), said);
    }
    const QString text = dir.filePath("notes.txt");
    QFile file(text);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("plain text");
    file.close();
    // Opening a text file leaves no image shown, although hello32.exe was shown before.
    window.openGiven(text);
    QVERIFY(!window.shownImage());
    QCOMPARE(summary->model()->index(0, 0).data().toString(), QStringLiteral("不是PE文件!"));
}

void TestCommandLine::recentFilesListTheLastOpened()
{
    // Only two recent files are kept, so the third one opened pushes out the oldest.
    AppSettings().setRecentFileCount(2);
    const QString a = dir.filePath("a.exe");
    const QString b = dir.filePath("b.exe");
    const QString c = dir.filePath("c.exe");
    // Leftovers are removed first because QFile::copy does not overwrite. The three files have the
    // same content under different paths.
    for (const QString& path : {a, b, c}) {
        QFile::remove(path);
        QVERIFY(QFile::copy(fixturePath("hello64.exe"), path));
    }
    // Only File menu actions whose text starts with '&' count as recent entries; each one's status
    // tip holds the full path.
    const auto listed = [](MainWindow& window) {
        QStringList paths;
        for (QAction* action : window.findChild<MyMenuBar*>("menuBar")->fileMenu->actions()) {
            if (action->text().startsWith(QLatin1Char('&')))
                paths << action->statusTip();
        }
        return paths;
    };
    {
        MainWindow window;
        window.show();
        window.openPath(a);
        window.openPath(b);
        // Opening a listed file again moves it to the top without making a second entry.
        window.openPath(a); // again: moves to the top, once
        QCOMPARE(listed(window), (QStringList{a, b}));
        window.openPath(c);
        // c goes to the top, and b, now the oldest, falls off at the count of 2.
        QCOMPARE(listed(window), (QStringList{c, a}));
    }
    // Kept for the next start; one that has gone is removed when chosen.
    MainWindow window;
    window.show();
    QCOMPARE(listed(window), (QStringList{c, a}));
    // c is deleted from disk before its entry is chosen.
    QVERIFY(QFile::remove(c));
    auto* menu = window.findChild<MyMenuBar*>("menuBar");
    for (QAction* action : menu->fileMenu->actions()) {
        if (action->statusTip() == c)
            action->trigger();
    }
    // The missing file opens nothing. Its entry is dropped, leaving only a, and the status bar's
    // first label says why.
    QVERIFY(!window.shownImage());
    QCOMPARE(listed(window), QStringList{a});
    const QList<QLabel*> labels = window.findChild<QStatusBar*>("statusBar")->findChildren<QLabel*>();
    QCOMPARE(labels.first()->text(), QStringLiteral("文件不存在，已从最近文件中移除"));
    // a still exists, so choosing its entry opens it.
    for (QAction* action : menu->fileMenu->actions()) {
        if (action->statusTip() == a)
            action->trigger();
    }
    QVERIFY(window.shownImage());
    // None listed when the count is 0.
    AppSettings().setRecentFileCount(0);
    window.openPath(a);
    QCOMPARE(listed(window), QStringList());
}

void TestCommandLine::qtSpeaksTheInterfaceLanguage()
{
    // A fresh button box on each call, so the text reflects the translators installed at that
    // moment.
    const auto cancelText = [] {
        QDialogButtonBox buttons(QDialogButtonBox::Cancel);
        return buttons.button(QDialogButtonBox::Cancel)->text();
    };
    // Before any translation is installed, Qt's own button texts are English.
    QCOMPARE(cancelText(), QStringLiteral("Cancel"));
    // An unknown locale finds no translation and returns false.
    QVERIFY(!installQtTranslations(*QCoreApplication::instance(), QStringLiteral("xx_YY")));
    // The default language's Qt translation is found and installed, and Qt's own button text
    // changes with it.
    QVERIFY(installQtTranslations(*QCoreApplication::instance(), AppSettings::defaultLanguage()));
    QCOMPARE(cancelText(), QStringLiteral("取消"));
}

// QTEST_MAIN builds a full QApplication, which the MainWindow tests need.
QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
