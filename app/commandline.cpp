/*
 * Turns the program's arguments into a CommandLine before any window exists. parseCommandLine
 * registers the program's own options, then Qt's own options hidden from help so they reach the
 * application instead of failing, and checks the outcome in a fixed order: a parse error, then an
 * unsupported --lang, then --help, then --version, and only then the file and --quit-after-open
 * for a normal run. helpText builds the usage text shared by --help and both failure messages.
 */
#include "commandline.h"

#include "buildinfo.h"
#include "languages.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace {

QString helpText()
{
    QString text =
        QCoreApplication::translate("CommandLine", "用法: quorvane [选项] [文件]\n"
                                                   "查看和编辑 Windows PE 文件（PE32 与 PE32+）。\n"
                                                   "\n"
                                                   "选项:\n"
                                                   "  -h, --help     显示此帮助并退出\n"
                                                   "  -v, --version  显示版本并退出\n"
                                                   "  --lang en      使用英文界面\n"
                                                   "\n"
                                                   "参数:\n"
                                                   "  文件           启动后打开的文件，与拖放到窗口上相同\n");
    // Under --lang, whose line its translation keeps too.
    const int langLine = text.indexOf(QLatin1String("  --lang"));
    // The quit line goes just below the --lang line; if a translation has no "  --lang" line, or
    // it has no line feed after it, the quit line is appended at the end instead.
    const int after = langLine < 0 ? -1 : text.indexOf(QLatin1Char('\n'), langLine);
    const QString quitLine = QCoreApplication::translate(
        "CommandLine", "  --quit-after-open\n                 打开文件、建好所有页面后退出\n");
    return after < 0 ? text + quitLine : text.insert(after + 1, quitLine);
}

} // namespace

CommandLine parseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    // With this mode a single-dash word such as "-platform" is read as the long option "platform",
    // which the loops below register, rather than as the letters p, l, a and so on.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    // --lang takes a value; parser.value() gives an empty string when it is absent, and that empty
    // string is what the check below skips.
    const QCommandLineOption language(QStringLiteral("lang"), QString(), QStringLiteral("language"));
    parser.addOption(help);
    parser.addOption(version);
    const QCommandLineOption quitAfterOpen(QStringLiteral("quit-after-open"));
    parser.addOption(language);
    parser.addOption(quitAfterOpen);
    // QApplication reads these itself; they must not be taken for errors.
    for (const char* name : {"platform", "style", "stylesheet", "session", "display", "geometry", "qwindowgeometry",
                             "qwindowtitle", "qwindowicon", "platformpluginpath", "platformtheme"}) {
        // Qt's options that take a value, such as "-style fusion", are declared with one so that
        // the value is not taken for the positional file argument.
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    // Qt's flag options take no value.
    for (const char* name : {"reverse", "widgetcount", "nograb", "dograb", "sync"}) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    parser.addPositionalArgument(QStringLiteral("file"), QString());

    CommandLine result;
    const bool parsed = parser.parse(arguments);
    // Known even when the rest is not: the error is told in that language.
    result.language = parser.value(language);
    // A parse error fails with exit status 2 and the help appended, before --help or --version are
    // looked at.
    if (!parsed) {
        result.action = CommandLine::Action::Fail;
        result.text = QStringLiteral("quorvane: %1\n\n%2").arg(parser.errorText(), helpText());
        return result;
    }
    // An empty language means none was given, which is allowed; only a named language the
    // interface lacks fails here.
    if (!result.language.isEmpty() && !isInterfaceLanguage(result.language)) {
        result.action = CommandLine::Action::Fail;
        result.text =
            QStringLiteral("quorvane: %1\n\n%2")
                .arg(QCoreApplication::translate("CommandLine", "不支持的语言: %1").arg(result.language), helpText());
        return result;
    }
    // --help is checked first, so with both --help and --version only the help is printed.
    if (parser.isSet(help)) {
        result.action = CommandLine::Action::Print;
        result.text = helpText();
        return result;
    }
    if (parser.isSet(version)) {
        result.action = CommandLine::Action::Print;
        result.text = QStringLiteral("quorvane %1\n").arg(BuildInfo::version());
        return result;
    }
    // Only a normal run reads these two.
    result.quitAfterOpen = parser.isSet(quitAfterOpen);
    // Several files open the first, as a drop of several does.
    const QStringList files = parser.positionalArguments();
    if (!files.isEmpty())
        result.file = files.first();
    return result;
}
