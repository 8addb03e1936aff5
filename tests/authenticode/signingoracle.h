#pragma once

// osslsigncode and openssl as the independent readers of signed fixtures, and
// signing at test time with a throwaway key. Shared by the tests of the model,
// the signature library and the page.

#include <QByteArray>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVector>

struct OsslsigncodeDigest {
    QString algorithm;     // "SHA256"
    QByteArray current;    // the digest the signature carries
    QByteArray calculated; // the digest osslsigncode computes of the file
};

// Runs `program` with `arguments`; its standard output, or a null array when
// it could not run. Its exit code is not looked at: `osslsigncode verify`
// fails on a self-signed chain after printing the digests.
inline QByteArray outputOf(const QString& program, const QStringList& arguments, const QByteArray& input = {})
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(30000))
        return {};
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000))
        return {};
    QByteArray output = process.readAllStandardOutput();
    return output.isNull() ? QByteArray("") : output;
}

// One entry per signature osslsigncode verifies (the primary first, then
// nested ones), from the lines
//   Message digest algorithm  : SHA256
//   Current message digest    : 3A77...
//   Calculated message digest : 3A77...
inline QVector<OsslsigncodeDigest> osslsigncodeDigests(const QString& path)
{
    const QString text = QString::fromLatin1(
        outputOf(QStringLiteral("osslsigncode"), {QStringLiteral("verify"), QStringLiteral("-in"), path}));
    static const QRegularExpression line(
        QStringLiteral("^(Message digest algorithm|Current message digest|Calculated message digest)\\s+:\\s*(\\S+)"),
        QRegularExpression::MultilineOption);
    QVector<OsslsigncodeDigest> digests;
    QString algorithm;
    for (auto match = line.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        const QString what = found.captured(1);
        if (what.startsWith(QLatin1String("Message"))) {
            algorithm = found.captured(2);
        } else if (what.startsWith(QLatin1String("Current"))) {
            digests.append({algorithm, QByteArray::fromHex(found.captured(2).toLatin1()), {}});
        } else if (!digests.isEmpty()) {
            digests.last().calculated = QByteArray::fromHex(found.captured(2).toLatin1());
        }
    }
    return digests;
}

// Makes a self-signed key in `folder` (k.pem, c.pem); false when openssl
// failed.
inline bool makeThrowawayKey(const QString& folder)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=Quorvane Test"), QStringLiteral("-days"), QStringLiteral("3650"),
                   QStringLiteral("-keyout"), folder + QStringLiteral("/k.pem"), QStringLiteral("-out"),
                   folder + QStringLiteral("/c.pem")});
    return openssl.waitForFinished(60000) && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
}

// Signs `in` into `out` with the key of `folder`, `extra` added to
// osslsigncode's arguments; false when osslsigncode failed.
inline bool signWithKey(const QString& folder, const QString& in, const QString& out,
                        const QString& hash = QStringLiteral("sha256"), const QStringList& extra = {})
{
    QProcess sign;
    sign.start(QStringLiteral("osslsigncode"),
               QStringList{QStringLiteral("sign"), QStringLiteral("-certs"), folder + QStringLiteral("/c.pem"),
                           QStringLiteral("-key"), folder + QStringLiteral("/k.pem"), QStringLiteral("-h"), hash,
                           QStringLiteral("-in"), in, QStringLiteral("-out"), out} +
                   extra);
    return sign.waitForFinished(60000) && sign.exitStatus() == QProcess::NormalExit && sign.exitCode() == 0;
}

inline bool signWithThrowawayKey(const QString& folder, const QString& in, const QString& out)
{
    return makeThrowawayKey(folder) && signWithKey(folder, in, out);
}
