// The certificate page: signed fixtures against osslsigncode, a signed file
// changed after signing, an edit of an entry's field, and tables that are
// missing, cut, out of the file, over the headers or full of garbage.

#include "../authenticode/signingoracle.h"
#include "../peimage/edittestsupport.h"
#include "certificateview.h"
#include "fixtures.h"
#include "pebuilder.h"
#include "truncatedrow.h"
#include "walklimits.h"

#include <QDir>
#include <QLabel>
#include <QStandardItemModel>
#include <QtTest>

namespace {

struct Page {
    explicit Page(PeImage* image)
    {
        // setImage comes before rebuild because rebuild reads the image and reports to the label.
        // `status` is declared before `view`, so it is built first and destroyed after the view
        // that holds its address.
        view.setImage(image, &status);
        view.rebuild();
    }
    // The qualified call reaches the item view's own model accessor, whatever CertificateView
    // itself declares under the name `model`.
    QAbstractItemModel* model() { return view.QAbstractItemView::model(); }
    QLabel status;
    CertificateView view;
};

// Returns only the direct children of `parent`, column 0, in row order, and an empty list when
// `parent` has none.
QStringList namesUnder(QAbstractItemModel* model, const QModelIndex& parent)
{
    QStringList names;
    for (int row = 0; row < model->rowCount(parent); ++row)
        names << model->index(row, 0, parent).data().toString();
    return names;
}

// The child of `parent` named `name`; invalid when there is none.
QModelIndex childNamed(QAbstractItemModel* model, const QModelIndex& parent, const QString& name)
{
    for (int row = 0; row < model->rowCount(parent); ++row)
        if (model->index(row, 0, parent).data().toString() == name)
            return model->index(row, 0, parent);
    return {};
}

// Reads column 1 of the named child. When there is no such child it returns "(none: name)", so a
// failing QCOMPARE shows which row was missing rather than comparing two empty strings.
QString valueOf(QAbstractItemModel* model, const QModelIndex& parent, const QString& name)
{
    const QModelIndex found = childNamed(model, parent, name);
    return found.isValid() ? found.siblingAtColumn(1).data().toString() : QStringLiteral("(none: %1)").arg(name);
}

// Every row of the page as "name=value", depth first.
QStringList allRows(QAbstractItemModel* model, const QModelIndex& parent = {})
{
    // Each row is listed before its children, so an expected order in brokenTables is parent
    // first.
    QStringList rows;
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        rows << QStringLiteral("%1=%2").arg(index.data().toString(), index.siblingAtColumn(1).data().toString());
        rows += allRows(model, index);
    }
    return rows;
}

// Builds a WIN_CERTIFICATE header of 8 bytes: dwLength, wRevision 0x200 and wCertificateType 2
// (PKCS signed data), followed by `content`. certificate(8) is therefore a header-only entry whose
// dwLength just covers itself.
QByteArray certificate(quint32 length, const QByteArray& content = {})
{
    return le32(length) + le16(0x200) + le16(2) + content;
}

// The security directory holds a file offset, not an RVA, so the table is put at `offset` in the
// file. It is written only when given, which lets the missing and out-of-file cases point at
// nothing.
QByteArray withTable(quint32 offset, quint32 size, const QByteArray& table = {})
{
    PeBuilder builder;
    builder.setDataDirectory(IMAGE_DIRECTORY_ENTRY_SECURITY, offset, size);
    if (!table.isEmpty())
        builder.putBytes(offset, table);
    return builder.build();
}

// Expected in every signature's trust row: the page checks only the signature's integrity, not
// whether the certificate is trusted.
const QString kTrust = QStringLiteral("只检查了签名的完整性，未判断证书是否可信");

} // namespace

class TestCertificateView : public QObject {
    Q_OBJECT
private slots:
    void signedFixturesAgreeWithOsslsigncode_data();
    void signedFixturesAgreeWithOsslsigncode();
    void changesAfterSigning_data();
    void changesAfterSigning();
    void entryFieldsAreEditedOthersAreNot();
    void brokenTables_data();
    void brokenTables();
    void hostileCorpusBuildsThePage();
};

// Each row names a fixture and how many certificates the signer row must list under it.
void TestCertificateView::signedFixturesAgreeWithOsslsigncode_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("certificates");
    QTest::newRow("PE32+") << "signed64.exe" << 2;
    QTest::newRow("PE32") << "signed32.exe" << 1;
    QTest::newRow("nested") << "signednested64.exe" << 2;
}

void TestCertificateView::signedFixturesAgreeWithOsslsigncode()
{
    QFETCH(QString, fixture);
    QFETCH(int, certificates);
    const QString path = fixturePath(fixture);
    // One digest per signature, the primary first. At least one is required, or the loop below
    // would check nothing.
    const QVector<OsslsigncodeDigest> digests = osslsigncodeDigests(path);
    QVERIFY(!digests.isEmpty());
    ImagePtr image = imageOf(readFile(path));
    Page page(image.get());
    QAbstractItemModel* model = page.model();
    // The table of each fixture must come out as exactly one top-level entry.
    QCOMPARE(namesUnder(model, {}), QStringList{QStringLiteral("证书 0")});
    const QModelIndex entry = model->index(0, 0);
    QCOMPARE(entry.siblingAtColumn(2).data().toString(), QStringLiteral("PKCS_SIGNED_DATA (Authenticode)"));
    QStringList expectedNames{"dwLength",   "wRevision", "wCertificateType",
                              "签名摘要",   "文件摘要",  "摘要比较",
                              "签名完整性", "信任",      "签名者"};
    // The nested-signature row is expected only when osslsigncode reads more than one signature.
    if (digests.size() > 1)
        expectedNames << QStringLiteral("嵌套签名 0");
    QCOMPARE(namesUnder(model, entry), expectedNames);
    QCOMPARE(childNamed(model, entry, QStringLiteral("wCertificateType")).siblingAtColumn(2).data().toString(),
             QStringLiteral("证书的类型: PKCS_SIGNED_DATA (Authenticode)"));

    // Each signature, primary and nested, beside osslsigncode's reading.
    QModelIndex signature = entry;
    for (const OsslsigncodeDigest& digest : digests) {
        const QString algorithm = digest.algorithm;
        QCOMPARE(valueOf(model, signature, QStringLiteral("签名摘要")),
                 QStringLiteral("%1 %2").arg(algorithm, QString::fromLatin1(digest.current.toHex())));
        QCOMPARE(valueOf(model, signature, QStringLiteral("文件摘要")),
                 QStringLiteral("%1 %2").arg(algorithm, QString::fromLatin1(digest.calculated.toHex())));
        QCOMPARE(valueOf(model, signature, QStringLiteral("摘要比较")), QStringLiteral("签名摘要一致"));
        QCOMPARE(valueOf(model, signature, QStringLiteral("签名完整性")), QStringLiteral("签名数据完整"));
        QCOMPARE(valueOf(model, signature, QStringLiteral("信任")), kTrust);
        // The lookup is always made under `entry`, so every iteration after the first compares
        // against the row "嵌套签名 0".
        signature = childNamed(model, entry, QStringLiteral("嵌套签名 0"));
    }

    // The signer, then one row per certificate of the bag, each with its
    // details below it.
    const QModelIndex signer = childNamed(model, entry, QStringLiteral("签名者"));
    // The signer's distinguished name differs between the fixtures; it is keyed on the certificate
    // count.
    QCOMPARE(signer.siblingAtColumn(1).data().toString(), certificates == 2
                                                              ? QStringLiteral("CN = Quorvane Test, O = Quorvane")
                                                              : QStringLiteral("CN = Quorvane Test"));
    // The signer has one child per certificate in the bag, and its first child is the signer's own
    // certificate.
    QCOMPARE(model->rowCount(signer), certificates);
    const QModelIndex first = model->index(0, 0, signer);
    QCOMPARE(first.siblingAtColumn(1).data().toString(), QStringLiteral("签名者的证书"));
    QCOMPARE(namesUnder(model, first), (QStringList{"颁发者", "序列号", "有效期", "签名算法"}));
}

// Flipping a section byte must break the digest comparison. Flipping CheckSum must not, since the
// Authenticode digest skips that field.
void TestCertificateView::changesAfterSigning_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("comparison");
    QTest::newRow("a byte of the first section") << "section"
                                                 << "签名摘要不一致";
    QTest::newRow("CheckSum, which the digest leaves out") << "checksum"
                                                           << "签名摘要一致";
}

void TestCertificateView::changesAfterSigning()
{
    QFETCH(QString, where);
    QFETCH(QString, comparison);
    QByteArray bytes = readFile(fixturePath(QStringLiteral("signed64.exe")));
    // e_lfanew is at 0x3C. Adding 24 (the 4-byte signature plus the 20-byte file header) gives the
    // optional header. SizeOfOptionalHeader at e_lfanew+20 then leads to the first section header.
    // For example, e_lfanew 0x80 gives an optional header at 0x98.
    const quint32 optional = u32At(bytes, 0x3C) + 24;
    const quint32 firstSection = optional + u16At(bytes, u32At(bytes, 0x3C) + 20);
    // PointerToRawData lies 20 bytes into a section header, so this picks byte 0x20 of the first
    // section's data. CheckSum sits 64 bytes into the optional header in both PE32 and PE32+.
    const quint32 offset = where == QLatin1String("section") ? u32At(bytes, firstSection + 20) + 0x20 : optional + 64;
    // XOR with 0x40 always changes the byte, whatever its value.
    bytes[offset] = char(bytes[offset] ^ 0x40);
    ImagePtr image = imageOf(bytes);
    Page page(image.get());
    const QModelIndex entry = page.model()->index(0, 0);
    QCOMPARE(valueOf(page.model(), entry, QStringLiteral("摘要比较")), comparison);
    // The signature itself is untouched either way.
    QCOMPARE(valueOf(page.model(), entry, QStringLiteral("签名完整性")), QStringLiteral("签名数据完整"));
}

void TestCertificateView::entryFieldsAreEditedOthersAreNot()
{
    ImagePtr image = imageOf(readFile(fixturePath(QStringLiteral("signed32.exe"))));
    Page page(image.get());
    QAbstractItemModel* model = page.model();
    const QModelIndex entry = model->index(0, 0);
    // In PE32 the data directories start 96 bytes into the optional header. The security entry is
    // index 4, at 96 + 4*8 = 128. Its first field is the table's file offset.
    const quint32 table = u32At(bytesOf(*image), u32At(bytesOf(*image), 0x3C) + 24 + 128);
    // Pressed, a field says where it lies.
    emit page.view.pressed(model->index(2, 0, entry));
    QCOMPARE(page.status.text(), QStringLiteral("2字节   偏移: %1   2行").arg(table + 6, 0, 16));
    // Row 1 is wRevision at table+4. The text "100" is taken as hex, so 0x100 is written.
    QVERIFY(model->setData(model->index(1, 1, entry), QStringLiteral("100")));
    QCOMPARE(page.status.text(), QStringLiteral("保存成功"));
    QCOMPARE(u16At(bytesOf(*image), table + 4), quint16(0x100));
    // Rows computed from the signature offer no editor.
    for (const QString& name : {QStringLiteral("签名摘要"), QStringLiteral("摘要比较"), QStringLiteral("信任")})
        QVERIFY(!(childNamed(model, entry, name).siblingAtColumn(1).flags() & Qt::ItemIsEditable));
}

void TestCertificateView::brokenTables_data()
{
    QTest::addColumn<QByteArray>("image");
    // Rows the page must hold, in order: each the start of a "name=value".
    QTest::addColumn<QStringList>("expected");

    const QByteArray signedFile = readFile(fixturePath(QStringLiteral("signed64.exe")));
    // In PE32+ the data directories start 16 bytes later than in PE32, so the security entry is at
    // 112 + 32 = 144.
    const quint32 table = u32At(signedFile, u32At(signedFile, 0x3C) + 24 + 144);
    QByteArray garbage = signedFile;
    // Everything after the first entry's 8-byte header is overwritten with the i*7 pattern. The
    // entry still parses, but its content no longer holds valid PKCS#7.
    for (int i = int(table) + 8; i < garbage.size(); ++i)
        garbage[i] = char(i * 7);
    QByteArray many;
    // One header-only entry more than kMaxCertificateEntries, so the walk stops at its limit
    // rather than at the end of the table.
    for (int i = 0; i <= kMaxCertificateEntries; ++i)
        many += certificate(8);

    QTest::newRow("no table") << withTable(0, 0) << QStringList{"无证书表="};
    QTest::newRow("table beyond the file") << withTable(0x10000, 0x10) << QStringList{"证书表不在文件中="};
    // The file is cut 0x100 bytes into the table. The size expected in the message is the distance
    // from the table to the end of the uncut file.
    QTest::newRow("signed file cut in its table") << signedFile.left(int(table) + 0x100)
                                                  << QStringList{"证书 0=", "问题=本项超出文件末尾，证书表在此结束",
                                                                 QStringLiteral("证书表超出文件末尾(偏移%1，大小%2)=")
                                                                     .arg(table, 0, 16)
                                                                     .arg(signedFile.size() - int(table), 0, 16)};
    // A dwLength of 2 cannot cover the entry's own 8-byte header, so the walk cannot step to a
    // next entry.
    QTest::newRow("dwLength below 8") << withTable(0x500, 0x10, certificate(2))
                                      << QStringList{"证书 0=", "问题=dwLength小于8，找不到下一项，证书表在此结束"};
    QTest::newRow("garbage signature") << garbage << QStringList{"证书 0=", "签名数据=无法解析: 不是有效的PKCS#7数据"};
    // Offset 0x1D0 lies inside the headers PeBuilder writes, and the page reports that offset in
    // hex.
    QTest::newRow("table over the headers")
        << withTable(0x1D0, 0x10, certificate(0x10)) << QStringList{"证书 0=", "证书表位于PE头中(偏移1d0)="};
    QTest::newRow("table at the limit") << withTable(0x600, quint32(many.size()), many)
                                        << QStringList{"证书 0=", truncatedRowText() + "="};
}

void TestCertificateView::brokenTables()
{
    QFETCH(QByteArray, image);
    QFETCH(QStringList, expected);
    ImagePtr parsed = imageOf(image);
    QVERIFY(parsed && parsed->fileBuffer());
    Page page(parsed.get());
    const QStringList rows = allRows(page.model());
    // Expected rows are matched by prefix as an ordered subsequence. Each search starts just after
    // the previous match, so other rows may lie between two expected ones, but their order must
    // hold.
    int from = 0;
    for (const QString& row : expected) {
        int at = from;
        while (at < rows.size() && !rows[at].startsWith(row))
            ++at;
        // On failure the message lists every row of the page, joined with " / ".
        QVERIFY2(at < rows.size(),
                 qPrintable(QStringLiteral("%1 not in: %2").arg(row, rows.join(QStringLiteral(" / ")))));
        from = at + 1;
    }
}

// No corpus file carries a signature; every table there is garbage, read
// without a crash or a sanitizer report, and never taken for a signature.
void TestCertificateView::hostileCorpusBuildsThePage()
{
    QDir corpus(corpusDir());
    QVERIFY2(corpus.exists(), qPrintable(corpus.path()));
    int pages = 0;
    for (const QString& name : corpus.entryList(QDir::Files, QDir::Name)) {
        ImagePtr image(new PeImage(corpus.filePath(name)));
        // Files that PeImage cannot load are skipped and not counted.
        if (!image->fileBuffer())
            continue;
        Page page(image.get());
        const QStringList rows = allRows(page.model());
        QVERIFY2(!rows.isEmpty(), qPrintable(name));
        // No row may contain the text for matching digests.
        QVERIFY2(rows.filter(QStringLiteral("签名摘要一致")).isEmpty(), qPrintable(name));
        ++pages;
    }
    // Requiring more than 100 loaded pages makes an empty or misplaced corpus directory fail
    // instead of passing vacuously.
    QVERIFY(pages > 100);
}

QTEST_MAIN(TestCertificateView)
#include "tst_certificateview.moc"
