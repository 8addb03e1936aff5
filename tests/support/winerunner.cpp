#include "winerunner.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

class WinePrefix {
public:
    WinePrefix() : m_folder(QDir::tempPath() + QStringLiteral("/quorvane-wine-XXXXXX")) {}

    ~WinePrefix()
    {
        // Stop this prefix's wineserver before its folder goes, so it cannot
        // write its registry back into a half-deleted prefix.
        if (m_initialised)
            run(QStringLiteral("wineserver"), {QStringLiteral("-k")}, 10000);
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("WINEPREFIX"), m_folder.path());
        env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
        env.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml="));
        return env;
    }

    // The first start of a prefix prints configuration notes; run it once
    // with nothing to show so that program output stays clean.
    bool ensureInitialised(int timeoutMs)
    {
        if (m_initialised)
            return true;
        if (!m_folder.isValid())
            return false;
        if (!run(QStringLiteral("wine"), {QStringLiteral("wineboot"), QStringLiteral("--init")}, timeoutMs))
            return false;
        // wineboot returns before the prefix is updated; the update would
        // then print its notes into the first program's output. Wait until
        // every process of the prefix has ended.
        run(QStringLiteral("wineserver"), {QStringLiteral("-w")}, timeoutMs);
        // A wineserver left alone exits a few seconds after its last
        // program; a program started just then connects to a server on its
        // way out and dies with "wine client error". One server kept for
        // the prefix's life (the destructor stops it) closes that window.
        run(QStringLiteral("wineserver"), {QStringLiteral("-p")}, timeoutMs);
        m_initialised = true;
        return true;
    }

private:
    // Runs a tool of the prefix to its end, killed after `timeoutMs`; false
    // when it could not start.
    bool run(const QString& program, const QStringList& arguments, int timeoutMs) const
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(program, arguments);
        if (!process.waitForStarted())
            return false;
        if (!process.waitForFinished(timeoutMs)) {
            process.kill();
            process.waitForFinished();
        }
        return true;
    }

    QTemporaryDir m_folder;
    bool m_initialised = false;
};

WinePrefix& sharedPrefix()
{
    static WinePrefix prefix;
    return prefix;
}

WineResult runOnce(WinePrefix& prefix, const QFileInfo& exe, int timeoutMs)
{
    WineResult result;
    QProcess process;
    process.setProcessEnvironment(prefix.environment());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(exe.absolutePath());
    process.start(QStringLiteral("wine"), {exe.absoluteFilePath()});
    if (!process.waitForStarted())
        return result;
    result.started = true;

    const bool finished = process.waitForFinished(timeoutMs);
    if (!finished) {
        process.kill();
        process.waitForFinished();
    }
    result.output = QString::fromLocal8Bit(process.readAll()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (finished && process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    return result;
}

} // namespace

bool wineAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("wine")).isEmpty();
}

WineResult runUnderWine(const QString& exePath, int timeoutMs)
{
    WineResult result;
    WinePrefix& prefix = sharedPrefix();
    if (!prefix.ensureInitialised(timeoutMs))
        return result;

    const QFileInfo exe(exePath);
    // A program whose wine client lost its server never ran: that is the
    // runner's failure, not the program's, and one more start answers.
    for (int attempt = 0;; ++attempt) {
        result = runOnce(prefix, exe, timeoutMs);
        if (attempt > 0 || !result.output.startsWith(QLatin1String("wine client error")))
            return result;
    }
}
