// qvpe: the pages of Quorvane as text or JSON, and its edits, from the shell.

#include "diskio.h"
#include "edits.h"
#include "exitcodes.h"
#include "jsonwriter.h"
#include "languages.h"
#include "options.h"
#include "pagecatalogue.h"
#include "peimage.h"
#include "textwriter.h"
#include "valuetext.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QTextStream>

#include <cstdio>
#include <memory>

namespace {

// The files named, with "-" replaced by the names read from standard input,
// one a line.
QStringList expandFiles(const QStringList& files)
{
    QStringList result;
    for (const QString& file : files) {
        if (file != QLatin1String("-")) {
            result << file;
            continue;
        }
        QTextStream in(stdin);
        QString line;
        while (in.readLineInto(&line)) {
            if (!line.trimmed().isEmpty())
                result << line;
        }
    }
    return result;
}

int printPages(const Options& options, QTextStream& out, QTextStream& err)
{
    valueStyle().decimal = options.decimal;
    const QStringList files = expandFiles(options.files);
    const bool lines = files.size() > 1;
    int status = ExitDone;
    for (const QString& file : files) {
        const std::unique_ptr<PeImage> image(new PeImage(file));
        if (!image->fileBuffer()) {
            const QString error =
                image->readError().isEmpty() ? QCoreApplication::translate("Qvpe", "不是PE文件!") : image->readError();
            status = ExitUnreadable;
            if (options.json) {
                out.flush();
                const QByteArray json = errorJson(file, options.command, error, ExitUnreadable);
                std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
            } else {
                err << "qvpe: " << file << ": " << error << '\n';
            }
            continue;
        }
        // The page written as its rows are made, never held whole.
        const PageEntry* page = pageByCommand(options.command);
        const PageBuild build = [&](RowSink& sink) {
            if (page)
                page->build(*image, sink);
        };
        if (options.json) {
            // One line a file: a single document, or JSON Lines for several.
            out.flush();
            writePageJson(build, options.command, file, stdout);
            continue;
        }
        if (lines)
            out << "==> " << file << " <==\n";
        writePageText(build, out);
    }
    return status;
}

} // namespace

int main(int argc, char* argv[])
{
    // Before the arguments are read: a file name that is not UTF-8 keeps its bytes.
    useLosslessFileNames();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qvpe"));
    // The model's debug lines are for developers of the window, not output.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    out.setCodec("UTF-8");
    err.setCodec("UTF-8");

    Options options = parseOptions(QCoreApplication::arguments());
    // Read again in English when asked or, without a language of ours asked
    // for, when the locale is English, so that errors and help are too.
    const QString language = isInterfaceLanguage(options.language) ? options.language : localeLanguage();
    if (language == QLatin1String("en") && installTranslations(app, language))
        options = parseOptions(QCoreApplication::arguments());
    if (options.help) {
        out << usageText();
        return ExitDone;
    }
    if (options.version) {
        out << "qvpe " << QV_VERSION << '\n';
        return ExitDone;
    }
    if (!options.error.isEmpty()) {
        err << "qvpe: " << options.error << "\n\n" << usageText();
        return ExitUsage;
    }
    if (isEditCommand(options.command))
        return runEdit(options, out, err);
    return printPages(options, out, err);
}
