// Every file of the hostile corpus opens or is rejected as recorded in
// corpus_outcomes.tsv, without a sanitizer report. A change of side for any
// file fails the test, so it is seen and the table updated on purpose
// (QV_WRITE_CORPUS_OUTCOMES=1 rewrites the table from the current outcomes).

#include "fixtures.h"
#include "peimage.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTextStream>
#include <QtTest>

#include <memory>

class TestCorpus : public QObject {
    Q_OBJECT
private slots:
    void outcomesMatchTheTable();
    void headersAgreeWithPefile();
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
        actual[name] = image->fileBuffer() ? QStringLiteral("opened") : QStringLiteral("rejected");
        if (image->fileBuffer()) {
            // Touch every section header and translate through the table.
            for (int i = 0; i < image->sectionCount(); ++i)
                image->rvaToFoa(image->sectionHeader(i)->VirtualAddress);
        }
    }

    if (qEnvironmentVariableIsSet("QV_WRITE_CORPUS_OUTCOMES")) {
        QFile out(QFileInfo(tablePath).exists() ? tablePath : QStringLiteral(QV_SOURCE_DIR "/corpus_outcomes.tsv"));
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
            changed
                << QStringLiteral("%1: expected %2, got %3").arg(it.key(), expected.value(it.key(), "?"), it.value());
    }
    for (const QString& name : expected.keys()) {
        if (!actual.contains(name))
            changed << QStringLiteral("%1: missing from the corpus").arg(name);
    }
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join('\n')));
}

// Where pefile, which reads the layout by Magic and the section table after
// SizeOfOptionalHeader as the loader does, finds the table of each file it
// reads, the layout and the sections it lists: every file that opens here
// reads the same, except where the table falls back to a full optional
// header (an impossible SizeOfOptionalHeader). pefile stops at the first
// header of zeros; the sections here go on to NumberOfSections or the end
// of the file.
void TestCorpus::headersAgreeWithPefile()
{
    static const char script[] = R"(
import json, os, sys, pefile
out = {}
for name in sys.argv[1:]:
    try:
        pe = pefile.PE(name, fast_load=True)
    except Exception:
        continue
    table = pe.DOS_HEADER.e_lfanew + 4 + pe.FILE_HEADER.sizeof() + pe.FILE_HEADER.SizeOfOptionalHeader
    out[os.path.basename(name)] = [table, pe.OPTIONAL_HEADER.Magic,
                                   [[s.VirtualAddress, s.PointerToRawData, s.SizeOfRawData] for s in pe.sections]]
print(json.dumps(out))
)";
    QDir corpus(corpusDir());
    QStringList paths;
    for (const QString& name : corpus.entryList(QDir::Files, QDir::Name)) {
        if (name != QLatin1String("MANIFEST.tsv") && name != QLatin1String("README.md"))
            paths << corpus.filePath(name);
    }
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), QLatin1String(script)} + paths);
    QVERIFY2(python.waitForFinished(300000), "pefile (/usr/bin/python3) did not finish");
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    const QJsonObject oracle = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    QVERIFY(oracle.size() > 200);

    int compared = 0;
    int sizedTables = 0;
    QStringList differences;
    for (auto it = oracle.constBegin(); it != oracle.constEnd(); ++it) {
        const std::unique_ptr<PeImage> image(new PeImage(corpus.filePath(it.key())));
        if (!image->fileBuffer() || !image->sectionTableAsLoaderReadsIt())
            continue;
        const QJsonArray expected = it.value().toArray();
        const quint16 magic = quint16(expected.at(1).toInt());
        const QJsonArray sections = expected.at(2).toArray();
        const auto differ = [&](const QString& what) { differences << it.key() + QStringLiteral(": ") + what; };
        if (image->sectionTableOffset() != quint32(expected.at(0).toInt()))
            differ(QStringLiteral("section table at %1").arg(image->sectionTableOffset(), 0, 16));
        if ((magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC || magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC) &&
            image->is32Bit() != (magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC))
            differ(QStringLiteral("layout"));
        if (sections.size() > image->sectionCount())
            differ(QStringLiteral("%1 sections").arg(image->sectionCount()));
        for (int i = 0; i < qMin(int(sections.size()), image->sectionCount()); ++i) {
            const QJsonArray section = sections.at(i).toArray();
            const IMAGE_SECTION_HEADER* header = image->sectionHeader(i);
            if (header->VirtualAddress != quint32(section.at(0).toDouble()) ||
                header->PointerToRawData != quint32(section.at(1).toDouble()) ||
                header->SizeOfRawData != quint32(section.at(2).toDouble()))
                differ(QStringLiteral("section %1").arg(i));
        }
        ++compared;
        const quint32 standard = image->is32Bit() ? sizeof(IMAGE_OPTIONAL_HEADER32) : sizeof(IMAGE_OPTIONAL_HEADER64);
        if (image->fileHeader()->SizeOfOptionalHeader != standard)
            ++sizedTables;
    }
    QVERIFY2(differences.isEmpty(), qPrintable(differences.join(QLatin1Char('\n'))));
    QVERIFY(compared > 200);
    // Files whose table is not where a full optional header ends.
    QVERIFY(sizedTables >= 5);
}

QTEST_GUILESS_MAIN(TestCorpus)
#include "tst_corpus.moc"
