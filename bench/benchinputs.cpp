/*
 * Resolves benchmark input names against one shared directory, reads inputs whole, finds the
 * import descriptor with the most thunks, and installs a handler that drops debug and info
 * messages. setBenchInputDirectory must run before benchInput or readBenchInput, otherwise names
 * resolve against the working directory.
 */
#include "benchinputs.h"

#include "importwalk.h"
#include "peimage.h"

#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

QString inputDirectory = QStringLiteral(".");

void quietHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

void setBenchInputDirectory(const QString& directory)
{
    inputDirectory = directory;
}

QString benchInput(const char* name)
{
    return QDir(inputDirectory).filePath(QString::fromUtf8(name));
}

QByteArray readBenchInput(const char* name)
{
    QFile file(benchInput(name));
    // An unreadable file gives an empty array, which callers cannot tell apart from an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

int largestImportDescriptor(const PeImage& image)
{
    const ImportDescriptorWalk walk = walkImportDescriptors(image, ImportRunEnd::AtNoNameOrOriginalFirstThunk);
    // Strict > keeps the first of equal counts; with no descriptors the result stays -1.
    int largest = -1;
    int largestCount = -1;
    for (int i = 0; i < walk.offsets.size(); ++i) {
        const auto* descriptor = image.at<IMAGE_IMPORT_DESCRIPTOR>(walk.offsets[i]);
        const int count = walkThunks(image, descriptor->OriginalFirstThunk).entries.size();
        if (count > largestCount) {
            largest = i;
            largestCount = count;
        }
    }
    return largest;
}

void silenceDebugOutput()
{
    qInstallMessageHandler(quietHandler);
}
