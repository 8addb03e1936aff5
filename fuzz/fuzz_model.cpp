// libFuzzer target over the image model alone, no widgets: one input is one
// file. It is parsed and walked, then two or three structural edits run one
// after the other on a copy, chosen by a hash of the input, each checked for
// what it promises (a refusal changes nothing and says why; a done edit
// leaves bytes that parse from scratch and whose walks end). Fast enough to
// run for millions of inputs.

#include "modeldriver.h"

#include <QHash>
#include <QtGlobal>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void dropMessages(QtMsgType type, const QMessageLogContext&, const QString&)
{
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(dropMessages);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    const std::unique_ptr<PeImage> image(PeImage::fromBytes(bytes));
    if (!image->fileBuffer())
        return 0;
    walkAll(*image);
    image->exportListing();
    const QString broken = runEditSequence(bytes, qHash(bytes));
    if (!broken.isEmpty()) {
        std::fprintf(stderr, "broken promise: %s\n", qPrintable(broken));
        std::abort();
    }
    return 0;
}
