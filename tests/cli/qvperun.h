#pragma once

// Runs the qvpe binary the build made, as a script would: arguments,
// standard input and environment in; exit code, standard output and standard
// error out.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

struct QvpeRun {
    int code = -1; // -1 when it did not start, crashed or timed out
    QByteArray out;
    QByteArray err;
};

inline QvpeRun runQvpe(const QStringList& arguments, const QByteArray& input = QByteArray(),
                       const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QVPE_BINARY), arguments);
    if (!process.waitForStarted())
        return {};
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    QvpeRun run;
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}
