/*
 * Carries one edit command from the command line to a saved file. runEdit first settles where the
 * result goes, so a bad -o or --in-place is reported before the input is read. It then opens the
 * input and hands it to edit, which dispatches on the command name to one helper per command. Each
 * helper answers with an Outcome, an exit code and a message, and edit raises a write flag that
 * only checksum can lower. runEdit saves only an ExitDone outcome whose flag is still up.
 */
#include "edits.h"

#include "checksum.h"
#include "exitcodes.h"
#include "headerfields.h"
#include "pages.h"
#include "peimage.h"
#include "valuetext.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QtEndian>

#include <memory>
#include <optional>

#include <sys/stat.h>

namespace {

// A number as the window's forms take it: hexadecimal, "0x" allowed.
std::optional<quint64> hexNumber(const QString& text)
{
    // Surrounding spaces are trimmed first, so " 1F " gives 31. Text that is empty, not
    // hexadecimal or too large for 64 bits leaves ok false and gives nullopt.
    bool ok = false;
    const quint64 value = text.trimmed().toULongLong(&ok, 16);
    return ok ? std::optional<quint64>(value) : std::nullopt;
}

// Every field row the pages show, with its place in the file.
const ReportRow* findRow(const QVector<ReportRow>& rows, const QString& id)
{
    // Depth first: a row's own id is tested before the rows under it and then its fields, and the
    // first match in that order wins. A row with the id but a negative offset, one with no place
    // in the file, is passed over while its children are still searched.
    for (const ReportRow& row : rows) {
        if (row.id == id && row.offset >= 0)
            return &row;
        if (const ReportRow* found = findRow(row.rows, id))
            return found;
        if (const ReportRow* found = findRow(row.fields, id))
            return found;
    }
    return nullptr;
}

struct Outcome {
    // Defaults to success with no message, so `return {}` means done with nothing to print.
    int code = ExitDone;
    QString message; // what to tell the user: the reason of a refusal, or what was done
};

Outcome refused(const QString& reason)
{
    return {ExitRefused, reason};
}

Outcome usage(const QString& message)
{
    return {ExitUsage, message};
}

Outcome fromResult(const EditResult& result, const QString& done)
{
    return result ? Outcome{ExitDone, done} : refused(result.reason());
}

Outcome setField(PeImage& image, const Options& options)
{
    if (options.field.isEmpty() || options.value.isNull())
        return usage(QCoreApplication::translate("Qvpe", "set 需要 --field 和 --value"));
    const ReportRow* row = nullptr;
    // Declared outside the loop because `row` points into report.rows, and a report scoped to the
    // loop would be gone by the time the row is used. Pages are tried in pageNames order, and the
    // first page holding the id wins.
    Report report;
    for (const QString& page : pageNames()) {
        report = pageReport(image, page);
        if ((row = findRow(report.rows, options.field)))
            break;
    }
    // A name the file has no field for is a mistake of the command line.
    if (!row)
        return usage(QCoreApplication::translate("Qvpe", "没有这个字段: %1").arg(options.field));
    QByteArray bytes;
    static const QRegularExpression sectionName(QStringLiteral("^Section\\[\\d+\\]\\.Name$"));
    if (sectionName.match(options.field).hasMatch()) {
        // The name is text, cut or zero-padded to 8 bytes, as the page writes it.
        bytes = encodeSectionName(options.value);
    } else {
        const TypedValue typed = readTypedValue(options.value, row->size);
        if (!typed.ok)
            return refused(typed.reason);
        // The value is made little-endian and its first row->size bytes are kept, the low-order
        // ones: 0x1234 into a 2-byte field gives the bytes 34 12.
        quint64 little = qToLittleEndian(typed.value);
        bytes = QByteArray(reinterpret_cast<const char*>(&little), row->size);
    }
    // The row's display name, with every '*' removed and spaces trimmed, is the label writeBytes
    // is given for this change.
    QString what = row->name;
    what.remove(QLatin1Char('*'));
    if (!image.writeBytes(quint64(row->offset), bytes, what.trimmed()))
        return refused(QCoreApplication::translate("Qvpe", "超出范围 概不保存"));
    return {ExitDone, QCoreApplication::translate("Qvpe", "已修改 %1").arg(options.field)};
}

Outcome checksum(PeImage& image, const Options& options, QTextStream& out, bool* write)
{
    // Both sums print as eight zero-padded hex digits, a computed 0x1A2B as 00001a2b, whether or
    // not --fix is given.
    const ChecksumComparison sums = checksumMatches(image);
    out << QCoreApplication::translate("Qvpe", "存储的校验和: %1  计算的校验和: %2  %3")
               .arg(sums.stored, 8, 16, QLatin1Char('0'))
               .arg(sums.computed, 8, 16, QLatin1Char('0'))
               .arg(sums.matches() ? QCoreApplication::translate("Qvpe", "一致")
                                   : QCoreApplication::translate("Qvpe", "不一致"))
        << '\n';
    *write = options.fix;
    // Without --fix, *write is now false, so runEdit returns ExitDone after the printout without
    // saving anything.
    if (!options.fix)
        return {};
    QByteArray bytes(4, '\0');
    qToLittleEndian(sums.computed, bytes.data());
    if (!image.writeBytes(checksumFieldOffset(image), bytes, QStringLiteral("CheckSum")))
        return refused(QCoreApplication::translate("Qvpe", "PE头已损坏"));
    return {ExitDone,
            QCoreApplication::translate("Qvpe", "已写入校验和 %1").arg(sums.computed, 8, 16, QLatin1Char('0'))};
}

Outcome moveTable(PeImage& image, const Options& options)
{
    bool ok = false;
    const int section = options.section.toInt(&ok);
    if (!ok)
        return usage(QCoreApplication::translate("Qvpe", "%1 需要 --section 节序号").arg(options.command));
    // A missing --offset means 0. A given one must be hexadecimal and fit the 32 bits the move
    // operations take, so 0x100000000 is refused.
    const std::optional<quint64> offset =
        options.offset.isEmpty() ? std::optional<quint64>(0) : hexNumber(options.offset);
    if (!offset || *offset > 0xFFFFFFFFu)
        return usage(QCoreApplication::translate("Qvpe", "--offset 不是有效的16进制数"));
    const auto at = quint32(*offset);
    // Commands that reach here by their move- prefix and are neither move-imports nor move-exports
    // move the relocation table.
    if (options.command == QLatin1String("move-imports"))
        return fromResult(image.moveImportTable(section, at), QCoreApplication::translate("Qvpe", "已移动导入表"));
    if (options.command == QLatin1String("move-exports"))
        return fromResult(image.moveExportTable(section, at), QCoreApplication::translate("Qvpe", "已移动导出表"));
    return fromResult(image.moveRelocationTable(section, at), QCoreApplication::translate("Qvpe", "已移动重定位表"));
}

Outcome addImport(PeImage& image, const Options& options)
{
    if (options.dll.isEmpty() || (options.functions.isEmpty() && options.ordinals.isEmpty()))
        return usage(QCoreApplication::translate("Qvpe", "add-import 需要 --dll 和至少一个 --function 或 --ordinal"));
    // Names are added first and ordinals after them, whatever their order on the command line.
    QVector<ImportEntry> entries;
    for (const QString& name : options.functions)
        entries << ImportEntry::byName(name.toUtf8());
    for (const QString& text : options.ordinals) {
        const std::optional<quint64> ordinal = hexNumber(text);
        // Ordinals are hexadecimal and at most 0xFFFF. One bad ordinal stops the command before
        // anything is added.
        if (!ordinal || *ordinal > 0xFFFF)
            return usage(QCoreApplication::translate("Qvpe", "序号无效: %1").arg(text));
        entries << ImportEntry::byOrdinal(quint32(*ordinal));
    }
    return fromResult(image.addImport(options.dll.toUtf8(), entries),
                      QCoreApplication::translate("Qvpe", "已添加导入 %1").arg(options.dll));
}

Outcome edit(PeImage& image, const Options& options, QTextStream& out, bool* write)
{
    *write = true;
    // write starts true for every command, and only checksum sets it from --fix. Any command not
    // matched below is handled as checksum.
    const QString& command = options.command;
    if (command == QLatin1String("add-section")) {
        const std::optional<quint64> size = hexNumber(options.size);
        if (options.name.isEmpty() || !size || *size > 0xFFFFFFFFu)
            return usage(QCoreApplication::translate("Qvpe", "add-section 需要 --name 和16进制的 --size"));
        const EditResult result = image.addSection(encodeSectionName(options.name), quint32(*size));
        if (!result)
            return refused(result.reason());
        // The name as the header holds it: cut to 8 bytes.
        const IMAGE_SECTION_HEADER* added = image.sectionHeader(image.sectionCount() - 1);
        return {ExitDone, QCoreApplication::translate("Qvpe", "已添加节 %1").arg(decodeSectionName(*added))};
    }
    if (command == QLatin1String("merge-sections"))
        return fromResult(image.mergeSections(), QCoreApplication::translate("Qvpe", "已合并节"));
    if (command.startsWith(QLatin1String("move-")))
        return moveTable(image, options);
    if (command == QLatin1String("rebase")) {
        const std::optional<quint64> base = hexNumber(options.base);
        if (!base)
            return usage(QCoreApplication::translate("Qvpe", "rebase 需要16进制的 --base"));
        // The new base prints in hex without padding, so 0x400000 shows as 400000.
        return fromResult(image.rebase(*base), QCoreApplication::translate("Qvpe", "已重定位到 %1").arg(*base, 0, 16));
    }
    if (command == QLatin1String("add-import"))
        return addImport(image, options);
    if (command == QLatin1String("set"))
        return setField(image, options);
    return checksum(image, options, out, write);
}

bool sameFile(const QString& a, const QString& b)
{
    // Two paths name the same file when both stat calls succeed and the device and inode numbers
    // match. If either stat fails, as for an output that does not exist yet, the answer is false
    // and the output is allowed.
    struct stat first;
    struct stat second;
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// Where the result goes; empty with the reason in `problem` when nowhere.
QString destination(const Options& options, QString* problem)
{
    // Assumes at least one file was given. The checks run in order: the -o and --in-place clash,
    // then in-place, then a missing -o, then an output that is the input.
    const QString& input = options.files.first();
    if (options.inPlace && !options.output.isEmpty()) {
        *problem = QCoreApplication::translate("Qvpe", "-o 与 --in-place 不能同时使用");
        return {};
    }
    if (options.inPlace)
        return input;
    if (options.output.isEmpty()) {
        *problem = QCoreApplication::translate("Qvpe", "需要 -o 输出文件或 --in-place");
        return {};
    }
    // The input is never written unasked, whatever name leads to it: a link,
    // a path through other folders or a second hard link.
    if (sameFile(input, options.output)) {
        *problem = QCoreApplication::translate("Qvpe", "输出文件就是输入文件；覆盖原文件请用 --in-place");
        return {};
    }
    return options.output;
}

} // namespace

int runEdit(const Options& options, QTextStream& out, QTextStream& err)
{
    const QString& input = options.files.first();
    // Only checksum without --fix writes nothing, so it needs neither -o nor --in-place and skips
    // destination.
    const bool readOnly = options.command == QLatin1String("checksum") && !options.fix;
    QString problem;
    const QString target = readOnly ? QString() : destination(options, &problem);
    if (!readOnly && target.isEmpty()) {
        err << "qvpe: " << problem << '\n';
        return ExitUsage;
    }

    const std::unique_ptr<PeImage> image(new PeImage(input));
    // A null buffer means the file was not loaded. With no read error to show, the file is
    // reported as not a PE file.
    if (!image->fileBuffer()) {
        err << "qvpe: " << input << ": "
            << (image->readError().isEmpty() ? QCoreApplication::translate("Qvpe", "不是PE文件!") : image->readError())
            << '\n';
        return ExitUnreadable;
    }
    bool write = false;
    const Outcome outcome = edit(*image, options, out, &write);
    if (outcome.code != ExitDone) {
        err << "qvpe: " << outcome.message << '\n';
        return outcome.code;
    }
    if (!write)
        return ExitDone;

    // As the window saves: another program's version of the file is not
    // overwritten, and a failed write leaves the old bytes.
    if (options.inPlace && image->changedOnDisk(target)) {
        err << "qvpe: " << QCoreApplication::translate("Qvpe", "文件已被其他程序修改，未保存") << '\n';
        return ExitWriteFailed;
    }
    QString saveProblem;
    // save's own explanation, when it gives one, follows the generic failure message on the same
    // line.
    if (!image->save(target, &saveProblem)) {
        err << "qvpe: " << QCoreApplication::translate("Qvpe", "保存文件失败!");
        if (!saveProblem.isEmpty())
            err << ' ' << saveProblem;
        err << '\n';
        return ExitWriteFailed;
    }
    out << outcome.message << ": " << target << '\n';
    return ExitDone;
}
