// Every file of the hostile corpus opens or is rejected as recorded in
// corpus_outcomes.tsv, without a sanitizer report. A change of side for any
// file fails the test, so it is seen and the table updated on purpose
// (QV_WRITE_CORPUS_OUTCOMES=1 rewrites the table from the current outcomes).

#include "fixtures.h"
#include "peimage.h"

#include <QDir>
#include <QFile>
#include <QTextStream>
#include <QtTest>

#include <memory>

class TestCorpus : public QObject {
    Q_OBJECT
private slots:
    void outcomesMatchTheTable();
};

void TestCorpus::outcomesMatchTheTable()
{
    const QString tablePath = QFINDTESTDATA("corpus_outcomes.tsv");
    QDir corpus(corpusDir());
    QVERIFY2(corpus.exists(), qPrintable(corpus.path()));
    QStringList files = corpus.entryList(QDir::Files, QDir::Name);
    files.removeAll(QStringLiteral("MANIFEST.tsv"));
    files.removeAll(QStringLiteral("README.md"));
    QVERIFY(files.size() > 200);

    QMap<QString, QString> actual;
    for (const QString& name : files) {
        std::unique_ptr<PeImage> image(new PeImage(corpus.filePath(name)));
        actual[name] = image->fileBuffer ? QStringLiteral("opened") : QStringLiteral("rejected");
        if (image->fileBuffer) {
            // Touch every section header and translate through the table.
            for (int i = 0; i < image->sectionCount(); ++i)
                image->rvaToFoa(image->sectionHeader(i)->VirtualAddress);
        }
    }

    if (qEnvironmentVariableIsSet("QV_WRITE_CORPUS_OUTCOMES")) {
        QFile out(QFileInfo(tablePath).exists() ? tablePath
                                                : QStringLiteral(QV_SOURCE_DIR "/corpus_outcomes.tsv"));
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Text));
        QTextStream stream(&out);
        for (auto it = actual.cbegin(); it != actual.cend(); ++it)
            stream << it.key() << '\t' << it.value() << '\n';
        QSKIP("outcome table written");
    }

    QFile table(tablePath);
    QVERIFY2(table.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(tablePath));
    QMap<QString, QString> expected;
    while (!table.atEnd()) {
        const QStringList fields = QString::fromUtf8(table.readLine()).trimmed().split('\t');
        if (fields.size() == 2)
            expected[fields[0]] = fields[1];
    }
    QStringList changed;
    for (auto it = actual.cbegin(); it != actual.cend(); ++it) {
        if (expected.value(it.key()) != it.value())
            changed << QStringLiteral("%1: expected %2, got %3").arg(it.key(), expected.value(it.key(), "?"), it.value());
    }
    for (const QString& name : expected.keys()) {
        if (!actual.contains(name))
            changed << QStringLiteral("%1: missing from the corpus").arg(name);
    }
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join('\n')));
}

QTEST_GUILESS_MAIN(TestCorpus)
#include "tst_corpus.moc"
