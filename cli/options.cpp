/*
 * Reads qvpe's command line into an Options record and judges whether it can be acted on.
 * parseOptions declares every option on a QCommandLineParser, copies each value out, then checks
 * the command and its files, keeping only the first problem in the record's error. Edit commands
 * come from a fixed list here, and page commands from the page names. Every message passes through
 * QCoreApplication::translate under the "Qvpe" context, so parsing again after translations are
 * installed gives the same messages in the installed language.
 */
#include "options.h"

#include "languages.h"
#include "pages.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace {

const QStringList& editCommands()
{
    // Built once, on the first call, and handed out by reference, so isEditCommand copies nothing.
    static const QStringList commands = {
        QStringLiteral("add-section"),  QStringLiteral("merge-sections"),
        QStringLiteral("move-imports"), QStringLiteral("move-exports"),
        QStringLiteral("move-relocs"),  QStringLiteral("rebase"),
        QStringLiteral("add-import"),   QStringLiteral("set"),
        QStringLiteral("checksum"),
    };
    return commands;
}

QCommandLineOption valueOption(const QStringList& names)
{
    // The description is left empty because usageText writes the help by hand; giving a value name
    // is what makes the option take an argument.
    return QCommandLineOption(names, QString(), QStringLiteral("value"));
}

} // namespace

bool isEditCommand(const QString& command)
{
    return editCommands().contains(command);
}

QString usageText()
{
    // %1 becomes the page names joined by blanks. The text comes in two separately translated
    // pieces, each looked up as its own source string.
    return QCoreApplication::translate("Qvpe",
                                       "用法: qvpe 命令 [选项] 文件...\n"
                                       "\n"
                                       "查看命令(与窗口各页相同的字段、值和说明):\n"
                                       "  %1\n"
                                       "  --json         输出JSON；多个文件时每行一个JSON对象\n"
                                       "  --hex, --dec   数值以十六进制(默认)或十进制显示\n"
                                       "  文件为 - 时从标准输入读取文件列表(每行一个)\n"
                                       "\n"
                                       "编辑命令(写入 -o 指定的文件；--in-place 时覆盖原文件):\n"
                                       "  add-section 文件 --name .newSec --size 0x1000\n"
                                       "  merge-sections 文件\n"
                                       "  move-imports|move-exports|move-relocs 文件 --section 序号 [--offset 偏移]\n"
                                       "  rebase 文件 --base 0x10000000\n"
                                       "  add-import 文件 --dll x.dll --function 名称 [--ordinal 0x1f]\n"
                                       "  set 文件 --field DOS.e_lfanew --value 80\n"
                                       "  checksum 文件 [--fix]\n"
                                       "  -o, --output 文件   输出文件\n"
                                       "  --in-place          覆盖原文件\n"
                                       "\n"
                                       "  --lang en      使用英文\n"
                                       "  -h, --help     显示此帮助并退出\n"
                                       "  -v, --version  显示版本并退出\n"
                                       "\n"
                                       "退出码: 0 成功，1 编辑被拒绝，2 用法错误，3 不是PE文件或无法读取，4 写入失败\n")
               .arg(pageNames().join(QLatin1Char(' '))) +
           QCoreApplication::translate(
               "Qvpe", "\n"
                       "编辑规则:\n"
                       "  add-section  节名最多8字节，多出的部分被截去；--size 为0时新节取第一个节的大小\n"
                       "  rebase       新基址须是64KB的整数倍，映像须在用户地址空间内: 基址+SizeOfImage\n"
                       "               不超过0x7FFF0000(32位，设置LARGE_ADDRESS_AWARE时0xFFFF0000)或\n"
                       "               0x7FFFFFFF0000(64位)，且不覆盖0x7FFE0000-0x7FFEFFFF；含32位(HIGHLOW)\n"
                       "               重定位的64位映像不能改变地址的高32位\n"
                       "  set          --field 不是文件中的字段时为用法错误\n");
}

Options parseOptions(const QStringList& arguments)
{
    Options options;
    QCommandLineParser parser;
    // A single dash before a word reads as a long option, so -json means --json rather than a run
    // of one-letter flags.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption json(QStringLiteral("json"));
    const QCommandLineOption hex(QStringLiteral("hex"));
    const QCommandLineOption dec(QStringLiteral("dec"));
    const QCommandLineOption output = valueOption({QStringLiteral("o"), QStringLiteral("output")});
    const QCommandLineOption inPlace(QStringLiteral("in-place"));
    const QCommandLineOption fix(QStringLiteral("fix"));
    const QCommandLineOption name = valueOption({QStringLiteral("name")});
    const QCommandLineOption size = valueOption({QStringLiteral("size")});
    const QCommandLineOption section = valueOption({QStringLiteral("section")});
    const QCommandLineOption offset = valueOption({QStringLiteral("offset")});
    const QCommandLineOption base = valueOption({QStringLiteral("base")});
    const QCommandLineOption dll = valueOption({QStringLiteral("dll")});
    const QCommandLineOption function = valueOption({QStringLiteral("function")});
    const QCommandLineOption ordinal = valueOption({QStringLiteral("ordinal")});
    const QCommandLineOption field = valueOption({QStringLiteral("field")});
    const QCommandLineOption value = valueOption({QStringLiteral("value")});
    const QCommandLineOption language = valueOption({QStringLiteral("lang")});
    parser.addOptions({help, version, json, hex, dec, output, inPlace, fix, name, size, section, offset, base, dll,
                       function, ordinal, field, value, language});
    // On an unknown option or a missing value, only error is filled and every other field keeps
    // its default, including an empty command.
    if (!parser.parse(arguments)) {
        options.error = parser.errorText();
        return options;
    }
    options.help = parser.isSet(help);
    options.version = parser.isSet(version);
    options.json = parser.isSet(json);
    // Only --dec is recorded, since hex is the default; --hex is looked at below only to refuse it
    // beside --dec.
    options.decimal = parser.isSet(dec);
    options.output = parser.value(output);
    options.inPlace = parser.isSet(inPlace);
    options.fix = parser.isSet(fix);
    options.name = parser.value(name);
    options.size = parser.value(size);
    options.section = parser.value(section);
    options.offset = parser.value(offset);
    options.base = parser.value(base);
    options.dll = parser.value(dll);
    // --function and --ordinal may be given more than once, and every occurrence is kept in the
    // order given.
    options.functions = parser.values(function);
    options.ordinals = parser.values(ordinal);
    options.field = parser.value(field);
    options.value = parser.value(value);
    options.language = parser.value(language);
    // Returning here lets "qvpe --help" pass with no command or files.
    if (options.help || options.version)
        return options;

    QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        options.error = QCoreApplication::translate("Qvpe", "缺少命令");
        return options;
    }
    // The parser has already set options apart from positional arguments, so options may sit
    // anywhere. The first positional argument is the command and the rest are files.
    options.command = positional.takeFirst();
    options.files = positional;
    const bool edit = isEditCommand(options.command);
    // Only the first failing check sets error. For example, "qvpe x a.exe --hex --dec" with an
    // unknown command x reports the unknown command and never reaches the hex and dec conflict. An
    // empty language means none was asked for and is not checked.
    if (!edit && !isPageName(options.command))
        options.error = QCoreApplication::translate("Qvpe", "未知命令: %1").arg(options.command);
    else if (options.files.isEmpty())
        options.error = QCoreApplication::translate("Qvpe", "缺少文件");
    else if (parser.isSet(hex) && options.decimal)
        options.error = QCoreApplication::translate("Qvpe", "--hex 与 --dec 不能同时使用");
    else if (edit && options.files.size() > 1)
        options.error = QCoreApplication::translate("Qvpe", "编辑命令只接受一个文件");
    else if (!options.language.isEmpty() && !isInterfaceLanguage(options.language))
        options.error = QCoreApplication::translate("Qvpe", "不支持的语言: %1").arg(options.language);
    return options;
}
