// The interface language the locale asks for when none was chosen.

#include "languages.h"

#include <QProcessEnvironment>
#include <QtTest>

class TestLanguages : public QObject {
    Q_OBJECT
private slots:
    void localeLanguage_data();
    void localeLanguage();
    void processEnvironmentIsRead();
};

// Each row sets LANGUAGE, LC_ALL, LC_MESSAGES and LANG, then names the language expected. Together
// the rows expect this order: LANGUAGE first, then LC_ALL, then LC_MESSAGES, then LANG. A variable
// that is set but empty counts as unset. Any "en" locale gives "en". Everything else, C and POSIX
// included, falls back to "zh_CN".
void TestLanguages::localeLanguage_data()
{
    // A null string leaves the variable unset; an empty one sets it empty.
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("all");
    QTest::addColumn<QString>("messages");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("expected");
    const QString unset;
    const QString en = QStringLiteral("en");
    const QString zh = QStringLiteral("zh_CN");
    QTest::newRow("nothing set") << unset << unset << unset << unset << zh;
    QTest::newRow("all empty") << ""
                               << ""
                               << ""
                               << "" << zh;
    // The codeset and the @modifier are ignored. For example, "en_US.UTF-8" and "en_GB@euro" both
    // give "en".
    QTest::newRow("LANG en_US.UTF-8") << unset << unset << unset << "en_US.UTF-8" << en;
    QTest::newRow("LANG en") << unset << unset << unset << "en" << en;
    QTest::newRow("LANG en_GB@euro") << unset << unset << unset << "en_GB@euro" << en;
    QTest::newRow("LANG en.UTF-8") << unset << unset << unset << "en.UTF-8" << en;
    QTest::newRow("LANG C") << unset << unset << unset << "C" << zh;
    QTest::newRow("LANG POSIX") << unset << unset << unset << "POSIX" << zh;
    QTest::newRow("LANG C.UTF-8") << unset << unset << unset << "C.UTF-8" << zh;
    QTest::newRow("LANG zh_CN.UTF-8") << unset << unset << unset << "zh_CN.UTF-8" << zh;
    QTest::newRow("LANG zh_TW.UTF-8") << unset << unset << unset << "zh_TW.UTF-8" << zh;
    QTest::newRow("a third language has no translation") << unset << unset << unset << "de_DE.UTF-8" << zh;
    // The language code must match "en" as a whole word. "eng_XX" starts with "en" but still falls
    // back to "zh_CN".
    QTest::newRow("a language only starting with en") << unset << unset << unset << "eng_XX" << zh;
    QTest::newRow("LC_MESSAGES over LANG") << unset << unset << "en_GB.UTF-8"
                                           << "zh_CN.UTF-8" << en;
    QTest::newRow("LC_MESSAGES C over LANG") << unset << unset << "C"
                                             << "en_US.UTF-8" << zh;
    QTest::newRow("LC_ALL over LC_MESSAGES") << unset << "zh_CN.UTF-8"
                                             << "en_US.UTF-8"
                                             << "en_US.UTF-8" << zh;
    QTest::newRow("LC_ALL C over LANG") << unset << "C" << unset << "en_US.UTF-8" << zh;
    QTest::newRow("LC_ALL en over LANG C") << unset << "en_US.UTF-8" << unset << "C" << en;
    // Because LC_ALL and LC_MESSAGES are both empty, LANG decides the language.
    QTest::newRow("empty LC_ALL is unset") << unset << ""
                                           << ""
                                           << "en_US.UTF-8" << en;
    // LANGUAGE is a list separated by colons. Its first entry decides, even when LC_ALL names
    // another language.
    QTest::newRow("LANGUAGE over LC_ALL") << "en_US:zh_CN"
                                          << "zh_CN.UTF-8" << unset << unset << en;
    QTest::newRow("LANGUAGE's first entry only") << "zh_CN:en" << unset << unset << "en_US.UTF-8" << zh;
    // Empty entries before the first name are skipped, so ":en:zh_CN" gives "en".
    QTest::newRow("LANGUAGE's empty entries skipped") << ":en:zh_CN" << unset << unset << unset << en;
    QTest::newRow("empty LANGUAGE is unset") << "" << unset << unset << "en_US.UTF-8" << en;
    // "::" has no non-empty entry, so it counts as unset and LANG decides.
    QTest::newRow("LANGUAGE of colons is unset") << "::" << unset << unset << "en_US.UTF-8" << en;
}

void TestLanguages::localeLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, all);
    QFETCH(QString, messages);
    QFETCH(QString, lang);
    QFETCH(QString, expected);
    // The environment starts empty, so the user's own locale cannot affect these rows.
    QProcessEnvironment environment;
    const std::pair<const char*, QString> variables[] = {
        {"LANGUAGE", language}, {"LC_ALL", all}, {"LC_MESSAGES", messages}, {"LANG", lang}};
    for (const auto& [name, value] : variables) {
        // A null value leaves the variable out. An empty value inserts it as "", so the two cases
        // stay apart.
        if (!value.isNull())
            environment.insert(QString::fromLatin1(name), value);
    }
    const QString chosen = ::localeLanguage(environment);
    QCOMPARE(chosen, expected);
    // Whatever the function chooses must also be an accepted interface language.
    QVERIFY(isInterfaceLanguage(chosen));
}

// The overload without an argument reads the real process environment. The three variables that
// outrank LANG are removed first, so LANG alone decides. The test changes the process environment
// and does not restore it.
void TestLanguages::processEnvironmentIsRead()
{
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        qunsetenv(name);
    qputenv("LANG", "en_US.UTF-8");
    QCOMPARE(::localeLanguage(), QStringLiteral("en"));
    qputenv("LANG", "C");
    QCOMPARE(::localeLanguage(), QStringLiteral("zh_CN"));
}

QTEST_GUILESS_MAIN(TestLanguages)
#include "tst_languages.moc"
