// The user manual in both languages names everything a user meets: every
// page (its button and title), every entry of the window's menus and every
// qvpe command, each in the language of that manual. The manual's pages come
// in pairs that link each other, every link leads to a file, and Help opens
// the manual of the interface's language.

#include "languages.h"
#include "mainwindow.h"
#include "pagecatalogue.h"
#include "usermanual.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QtTest>

#include <memory>

namespace {

const QString manualRoot = QStringLiteral(QV_MANUAL_DIR);

QString folderOf(const QString& language)
{
    return language == QLatin1String("en") ? manualRoot + QStringLiteral("/en") : manualRoot;
}

QStringList pageNames(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
}

QString readHtml(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// What a reader reads: the text of every page, entities unescaped, runs of
// white space as one space.
QString manualText(const QString& folder)
{
    QString text;
    for (const QString& page : pageNames(folder))
        text += QTextDocumentFragment::fromHtml(readHtml(folder + QLatin1Char('/') + page)).toPlainText() +
                QLatin1Char('\n');
    return text.simplified();
}

// A menu entry as the menu shows it: without its mnemonic "(&O)" or "&",
// with "&&" as the "&" it stands for, without a shortcut after a tab.
QString entryText(QString text)
{
    text = text.section(QLatin1Char('\t'), 0, 0);
    text.remove(QRegularExpression(QStringLiteral("\\(&?[A-Za-z]\\)$")));
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text.trimmed();
}

// The menus and their entries of a window built with the translators now
// installed; the recent files ("&1 path") are the user's, not the program's.
QStringList menuEntries()
{
    MainWindow window;
    QStringList entries;
    const QRegularExpression recentFile(QStringLiteral("^&\\d+ "));
    for (QAction* menuAction : window.findChild<QMenuBar*>()->actions()) {
        entries << entryText(menuAction->text());
        if (!menuAction->menu())
            continue;
        for (QAction* action : menuAction->menu()->actions()) {
            if (!action->isSeparator() && !recentFile.match(action->text()).hasMatch())
                entries << entryText(action->text());
        }
    }
    entries.removeDuplicates();
    return entries;
}

// Each page's button and title, in the installed language.
QStringList pageTexts()
{
    QStringList texts;
    for (const PageEntry& page : pageCatalogue()) {
        if (page.hasWindowPage())
            texts << page.buttonText() << page.titleText();
    }
    texts.removeDuplicates();
    return texts;
}

// The commands `qvpe --help` lists: the read commands on one line, each edit
// command (or alternatives joined by "|") first on its own line. Lines that
// go on from the one above are indented further and name no command.
QStringList helpCommands(QString* failure)
{
    QProcess qvpe;
    qvpe.start(QStringLiteral(QVPE_BINARY),
               {QStringLiteral("--help"), QStringLiteral("--lang"), QStringLiteral("zh_CN")});
    if (!qvpe.waitForFinished(60000) || qvpe.exitStatus() != QProcess::NormalExit || qvpe.exitCode() != 0) {
        *failure = QStringLiteral("qvpe --help failed: ") + QString::fromLocal8Bit(qvpe.readAllStandardError());
        return {};
    }
    const QRegularExpression word(QStringLiteral("^[a-z]+$"));
    const QRegularExpression command(QStringLiteral("^[a-z]+(-[a-z]+)*(\\|[a-z]+(-[a-z]+)*)*$"));
    QStringList commands;
    for (const QString& line : QString::fromUtf8(qvpe.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("  ")) || line.size() < 3 || line.at(2).isSpace())
            continue;
        const QStringList tokens = line.simplified().split(QLatin1Char(' '));
        if (!command.match(tokens.first()).hasMatch())
            continue;
        const bool allWords = std::all_of(tokens.begin(), tokens.end(),
                                          [&word](const QString& token) { return word.match(token).hasMatch(); });
        commands << (allWords && tokens.size() > 1 ? tokens : tokens.first().split(QLatin1Char('|')));
    }
    commands.removeDuplicates();
    return commands;
}

} // namespace

class TestManual : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyPageIsNamed_data();
    void everyPageIsNamed();
    void everyMenuEntryIsNamed_data();
    void everyMenuEntryIsNamed();
    void everyQvpeCommandIsNamed_data();
    void everyQvpeCommandIsNamed();
    void everyPageHasItsOtherLanguage_data();
    void everyPageHasItsOtherLanguage();
    void everyLinkLeadsToAFile_data();
    void everyLinkLeadsToAFile();
    void helpOpensTheManualOfTheInterfaceLanguage();
    void englishFallsBackToChineseFolderByFolder();

private:
    QTemporaryDir dir;
    QHash<QString, QString> text; // by language: "zh", "en"
    QHash<QString, QStringList> menus;
    QHash<QString, QStringList> pages;
    QStringList commands;
    QString commandFailure;
    QString chineseIndex;
    QString englishIndex;
    bool chineseSaidEnglish = true;
};

void TestManual::initTestCase()
{
    QVERIFY(dir.isValid());
    // The window reads the stored settings when it is built: none here.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("config"));
    for (const char* language : {"zh", "en"}) {
        text[language] = manualText(folderOf(language));
        QVERIFY2(!text[language].isEmpty(), language);
    }
    commands = helpCommands(&commandFailure);

    // Chinese first: the texts are written in it, no translator installed.
    chineseSaidEnglish = UserManual::interfaceIsEnglish();
    chineseIndex = UserManual::indexPath();
    menus["zh"] = menuEntries();
    pages["zh"] = pageTexts();
    // Then English, installed as the program installs it.
    QVERIFY(installTranslations(*QCoreApplication::instance(), QStringLiteral("en")));
    englishIndex = UserManual::indexPath();
    menus["en"] = menuEntries();
    pages["en"] = pageTexts();
    QVERIFY(menus["en"] != menus["zh"]);
}

void TestManual::everyPageIsNamed_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("name");
    for (const char* language : {"zh", "en"}) {
        for (const QString& name : pages.value(language))
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(language, name))) << language << name;
    }
}

void TestManual::everyPageIsNamed()
{
    QFETCH(QString, language);
    QFETCH(QString, name);
    QVERIFY(!name.isEmpty());
    QVERIFY2(text.value(language).contains(name), qPrintable(name + QStringLiteral(" is not in the manual")));
}

void TestManual::everyMenuEntryIsNamed_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("entry");
    for (const char* language : {"zh", "en"}) {
        // A menu bar of five menus and their entries at the least.
        QVERIFY(menus.value(language).size() > 30);
        for (const QString& entry : menus.value(language))
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(language, entry))) << language << entry;
    }
}

void TestManual::everyMenuEntryIsNamed()
{
    QFETCH(QString, language);
    QFETCH(QString, entry);
    QVERIFY(!entry.isEmpty());
    QVERIFY2(text.value(language).contains(entry), qPrintable(entry + QStringLiteral(" is not in the manual")));
}

void TestManual::everyQvpeCommandIsNamed_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("command");
    QVERIFY2(commandFailure.isEmpty(), qPrintable(commandFailure));
    // The help lists every page's command and the edits.
    for (const PageEntry& page : pageCatalogue())
        QVERIFY2(commands.contains(page.commandName()), qPrintable(page.commandName()));
    for (const char* edit : {"add-section", "merge-sections", "move-imports", "move-exports", "move-relocs", "rebase",
                             "add-import", "set", "checksum"})
        QVERIFY2(commands.contains(QLatin1String(edit)), edit);
    for (const char* language : {"zh", "en"}) {
        for (const QString& command : commands)
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(language, command))) << language << command;
    }
}

// Written as it is typed, so that a word of the prose ("file", "set") does
// not pass for the command.
void TestManual::everyQvpeCommandIsNamed()
{
    QFETCH(QString, language);
    QFETCH(QString, command);
    const QString typed = QStringLiteral("qvpe ") + command;
    QVERIFY2(text.value(language).contains(typed), qPrintable(typed + QStringLiteral(" is not in the manual")));
}

void TestManual::everyPageHasItsOtherLanguage_data()
{
    QTest::addColumn<QString>("page");
    const QStringList chinese = pageNames(manualRoot);
    const QStringList english = pageNames(manualRoot + QStringLiteral("/en"));
    QCOMPARE(english, chinese);
    QVERIFY(chinese.contains(QStringLiteral("index.html")));
    for (const QString& page : chinese)
        QTest::newRow(qPrintable(page)) << page;
}

void TestManual::everyPageHasItsOtherLanguage()
{
    QFETCH(QString, page);
    const QString chinese = readHtml(manualRoot + QLatin1Char('/') + page);
    const QString english = readHtml(manualRoot + QStringLiteral("/en/") + page);
    QVERIFY(chinese.contains(QStringLiteral("<html lang=\"zh-CN\">")));
    QVERIFY(english.contains(QStringLiteral("<html lang=\"en\">")));
    QVERIFY2(chinese.contains(QStringLiteral("href=\"en/%1\"").arg(page)), "no link to the English page");
    QVERIFY2(english.contains(QStringLiteral("href=\"../%1\"").arg(page)), "no link to the Chinese page");
}

void TestManual::everyLinkLeadsToAFile_data()
{
    QTest::addColumn<QString>("page");
    for (const QString& folder : {manualRoot, manualRoot + QStringLiteral("/en")}) {
        for (const QString& page : pageNames(folder))
            QTest::newRow(qPrintable(QDir(manualRoot).relativeFilePath(folder + QLatin1Char('/') + page)))
                << folder + QLatin1Char('/') + page;
    }
}

// Links within the manual, images and the style sheet; anchors need their id.
void TestManual::everyLinkLeadsToAFile()
{
    QFETCH(QString, page);
    const QString html = readHtml(page);
    const QDir folder = QFileInfo(page).dir();
    const QRegularExpression reference(QStringLiteral("(?:href|src)=\"([^\"]*)\""));
    int links = 0;
    for (auto match = reference.globalMatch(html); match.hasNext(); ++links) {
        const QString target = match.next().captured(1);
        if (target.contains(QLatin1String("://")))
            continue;
        const QString file = target.section(QLatin1Char('#'), 0, 0);
        const QString anchor = target.section(QLatin1Char('#'), 1);
        const QString path = file.isEmpty() ? page : folder.filePath(file);
        QVERIFY2(QFileInfo(path).isFile(), qPrintable(target + QStringLiteral(" leads nowhere")));
        if (!anchor.isEmpty())
            QVERIFY2(readHtml(path).contains(QStringLiteral("id=\"%1\"").arg(anchor)),
                     qPrintable(target + QStringLiteral(": no such anchor")));
    }
    QVERIFY(links > 2);
}

void TestManual::helpOpensTheManualOfTheInterfaceLanguage()
{
    QVERIFY(!chineseSaidEnglish);
    QVERIFY(UserManual::interfaceIsEnglish());
    QCOMPARE(QFileInfo(chineseIndex).canonicalFilePath(), QFileInfo(manualRoot + "/index.html").canonicalFilePath());
    QCOMPARE(QFileInfo(englishIndex).canonicalFilePath(), QFileInfo(manualRoot + "/en/index.html").canonicalFilePath());
}

void TestManual::englishFallsBackToChineseFolderByFolder()
{
    // installed: Chinese alone (an older package); source: both languages.
    QTemporaryDir folders;
    QVERIFY(folders.isValid());
    const QString installed = folders.filePath("installed");
    const QString source = folders.filePath("source");
    const auto write = [](const QString& path) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("<html></html>") > 0;
    };
    QVERIFY(write(installed + "/index.html"));
    QVERIFY(write(source + "/index.html"));
    QVERIFY(write(source + "/en/index.html"));

    const QStringList both = {installed, source};
    QCOMPARE(UserManual::candidates(both, true), QStringList({installed + "/en/index.html", installed + "/index.html",
                                                              source + "/en/index.html", source + "/index.html"}));
    QCOMPARE(UserManual::candidates(both, false), QStringList({installed + "/index.html", source + "/index.html"}));
    // The installed manual is the program's own: its Chinese beats the
    // source tree's English.
    QCOMPARE(UserManual::firstFile(UserManual::candidates(both, true)), installed + "/index.html");
    QCOMPARE(UserManual::firstFile(UserManual::candidates({source}, true)), source + "/en/index.html");
    QCOMPARE(UserManual::firstFile(UserManual::candidates({source}, false)), source + "/index.html");
    QCOMPARE(UserManual::firstFile(UserManual::candidates({folders.filePath("none")}, true)), QString());
}

QTEST_MAIN(TestManual)
#include "tst_manual.moc"
