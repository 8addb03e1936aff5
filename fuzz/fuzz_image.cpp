// libFuzzer target: one input is one file opened by the user. It is parsed,
// every page is built and its first rows pressed, the calculator converts a
// few addresses and every structural edit runs on a fresh copy.

#include "pagedriver.h"

#include <QApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

PageDriver* pages = nullptr;

// The program logs a line per model built and per field written; at
// thousands of inputs a second that is all the fuzzer would do.
void dropMessages(QtMsgType type, const QMessageLogContext&, const QString&)
{
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(dropMessages);
    // Qt would take libFuzzer's flags for its own: it gets a command line of its own.
    static int argc = 1;
    static char name[] = "fuzz_image";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
    pages = new PageDriver;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString broken = driveAll(QByteArray(reinterpret_cast<const char*>(data), int(size)), *pages);
    if (!broken.isEmpty()) {
        std::fprintf(stderr, "broken promise: %s\n", qPrintable(broken));
        std::abort();
    }
    return 0;
}
