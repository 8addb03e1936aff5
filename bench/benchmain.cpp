/*
 * Sets the offscreen platform, removes every --inputs=DIR from the arguments (the last one given
 * overrides QV_BENCH_INPUTS), and hands the rest to QApplication and then Google Benchmark.
 */
#include "benchinputs.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

// The pages are widgets, so a QApplication must exist; offscreen keeps the
// benchmark independent of a display.
int main(int argc, char** argv)
{
    // Set before QApplication is built, since the platform plugin is chosen then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::vector<char*> arguments;
    QString inputs = qEnvironmentVariable("QV_BENCH_INPUTS", QStringLiteral("."));
    const char* inputsFlag = "--inputs=";
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], inputsFlag, std::strlen(inputsFlag)) == 0)
            inputs = QString::fromLocal8Bit(argv[i] + std::strlen(inputsFlag));
        else
            arguments.push_back(argv[i]);
    }
    setBenchInputDirectory(inputs);
    silenceDebugOutput();

    int count = int(arguments.size());
    // argv ends with a null pointer, which count excludes.
    arguments.push_back(nullptr);
    QApplication application(count, arguments.data());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
