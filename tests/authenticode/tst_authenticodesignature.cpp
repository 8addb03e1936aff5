// The signature library on osslsigncode-signed fixtures: the certificates
// against openssl's reading of the same bytes, the signed digests against
// osslsigncode's, the integrity check on damaged signatures, and malformed
// DER that must fail cleanly.

#include "authenticodesignature.h"
#include "fixtures.h"
#include "signingoracle.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

// The bCertificate bytes of the first WIN_CERTIFICATE of `file`, read on
// their own from the raw bytes.
QByteArray signatureBlob(const QByteArray& file)
{
    // The PE header offset stored at 0x3C, plus 4 bytes for the "PE\0\0" signature and 20 for the
    // COFF file header, lands on the optional header.
    const quint32 optional = qFromLittleEndian<quint32>(file.constData() + 0x3C) + 24;
    // An optional-header magic of 0x20B marks PE32+, whose wider fields push the data directories
    // 16 bytes further on.
    const bool plus = qFromLittleEndian<quint16>(file.constData() + optional) == 0x20B;
    // Entry 4 of the data directories (security) starts at 96+32=128 in PE32 and 112+32=144 in
    // PE32+; its first word is a file offset, not an RVA, so it indexes `file` directly.
    const quint32 table = qFromLittleEndian<quint32>(file.constData() + optional + (plus ? 144 : 128));
    // dwLength counts the whole WIN_CERTIFICATE, including its 8-byte header of length, revision
    // and type.
    const quint32 length = qFromLittleEndian<quint32>(file.constData() + table);
    // Skipping the 8 header bytes and taking dwLength minus 8 leaves just bCertificate, padding
    // included; a length of 1000 gives bytes table+8 to table+999.
    return file.mid(int(table) + 8, int(length) - 8);
}

QByteArray fixtureBlob(const QString& name)
{
    // The fixture file is read whole and its first WIN_CERTIFICATE payload returned.
    return signatureBlob(readFile(fixturePath(name)));
}

QByteArray flipped(QByteArray bytes, int offset)
{
    // Only the lowest bit of the one byte changes; `bytes` is taken by value, so the caller's
    // array stays as it was.
    bytes[offset] = char(bytes[offset] ^ 0x01);
    return bytes;
}

// Where the DER object of a blob ends: its padding are the zero bytes after.
int derEnd(const QByteArray& blob)
{
    // Relies on the decoder counting the bytes after the DER object; a 1000-byte blob with 3
    // trailing bytes ends at 997.
    return blob.size() - decodeAuthenticodeSignature(blob).trailingBytes;
}

// "subject | issuer | serial | notBefore | notAfter | algorithm" of each
// certificate, as openssl prints the bag of `blob`.
QStringList opensslCertificates(const QByteArray& blob, const QString& folder)
{
    // openssl pkcs7 reads the bag from a file path, so the blob goes to disk in the test's
    // temporary folder first.
    const QString path = folder + QStringLiteral("/blob.der");
    if (!writeFile(path, blob))
        return {};
    const QString pem = QString::fromLatin1(
        outputOf(QStringLiteral("openssl"), {QStringLiteral("pkcs7"), QStringLiteral("-inform"), QStringLiteral("DER"),
                                             QStringLiteral("-in"), path, QStringLiteral("-print_certs")}));
    QStringList certificates;
    const QString begin = QStringLiteral("-----BEGIN CERTIFICATE-----");
    const QString end = QStringLiteral("-----END CERTIFICATE-----");
    // Each PEM block in openssl's output is handled in turn; the next search starts one past the
    // current BEGIN so the loop moves on.
    for (int at = pem.indexOf(begin); at >= 0; at = pem.indexOf(begin, at + 1)) {
        // The length runs from BEGIN to the end of the END marker, so each slice is one complete
        // PEM certificate, fed to openssl x509 on its standard input.
        const QByteArray one = pem.mid(at, pem.indexOf(end, at) + end.size() - at).toLatin1();
        // oneline,-esc_msb,utf8 prints non-ASCII names as UTF-8 instead of escapes, and iso_8601
        // prints dates in the form ourCertificates produces; -text is there for the Signature
        // Algorithm line.
        const QString text = QString::fromUtf8(
            outputOf(QStringLiteral("openssl"),
                     {QStringLiteral("x509"), QStringLiteral("-noout"), QStringLiteral("-text"),
                      QStringLiteral("-subject"), QStringLiteral("-issuer"), QStringLiteral("-serial"),
                      QStringLiteral("-startdate"), QStringLiteral("-enddate"), QStringLiteral("-nameopt"),
                      QStringLiteral("oneline,-esc_msb,utf8"), QStringLiteral("-dateopt"), QStringLiteral("iso_8601")},
                     one));
        QMap<QString, QString> fields;
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            const QString trimmed = line.trimmed();
            // The key=value lines are matched on the untrimmed line, since openssl prints them at
            // the start of a line; a repeated key overwrites the earlier value.
            for (const char* key : {"subject=", "issuer=", "serial=", "notBefore=", "notAfter="})
                if (line.startsWith(QLatin1String(key)))
                    fields.insert(QLatin1String(key), line.mid(int(qstrlen(key))));
            // -text prints the signature algorithm more than once, so only the first one seen is
            // kept; 21 is the length of "Signature Algorithm: ".
            if (trimmed.startsWith(QLatin1String("Signature Algorithm: ")) && !fields.contains(QStringLiteral("alg")))
                fields.insert(QStringLiteral("alg"), trimmed.mid(21));
        }
        // A field openssl did not print becomes an empty string, so a missing field shows up as a
        // mismatch against ours rather than being skipped.
        certificates << QStringList{fields.value(QStringLiteral("subject=")),
                                    fields.value(QStringLiteral("issuer=")),
                                    fields.value(QStringLiteral("serial=")),
                                    fields.value(QStringLiteral("notBefore=")),
                                    fields.value(QStringLiteral("notAfter=")),
                                    fields.value(QStringLiteral("alg"))}
                            .join(QStringLiteral(" | "));
    }
    return certificates;
}

QStringList ourCertificates(const AuthenticodeSignature& signature)
{
    QStringList certificates;
    // Turns "… UTC" into "…Z", the ending of openssl's iso_8601 dates; the lambda takes its
    // argument by value so replace() leaves the certificate untouched.
    const auto iso = [](QString time) { return time.replace(QStringLiteral(" UTC"), QStringLiteral("Z")); };
    for (const SignatureCertificate& c : signature.certificates)
        certificates
            << QStringList{c.subject, c.issuer, c.serial, iso(c.notBefore), iso(c.notAfter), c.signatureAlgorithm}.join(
                   QStringLiteral(" | "));
    return certificates;
}

// Shared by the certificate and digest tests so both run on the same three fixtures.
void addFixtureRows()
{
    QTest::addColumn<QString>("fixture");
    QTest::newRow("PE32+, CA-issued") << "signed64.exe";
    QTest::newRow("PE32, self-signed") << "signed32.exe";
    QTest::newRow("with a nested signature") << "signednested64.exe";
}

} // namespace

class TestAuthenticodeSignature : public QObject {
    Q_OBJECT
private slots:
    void certificatesAgreeWithOpenssl_data() { addFixtureRows(); }
    void certificatesAgreeWithOpenssl();
    void digestsAgreeWithOsslsigncode_data() { addFixtureRows(); }
    void digestsAgreeWithOsslsigncode();
    void signerOfTheFixtures();
    void damagedSignatures_data();
    void damagedSignatures();
    void malformedBytesFailCleanly_data();
    void malformedBytesFailCleanly();
    void longBagIsCut();
};

void TestAuthenticodeSignature::certificatesAgreeWithOpenssl()
{
    QFETCH(QString, fixture);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray blob = fixtureBlob(fixture);
    const QStringList expected = opensslCertificates(blob, folder.path());
    // An empty list means openssl did not run or read nothing, so the test fails instead of
    // comparing two empty lists.
    QVERIFY(!expected.isEmpty());
    const AuthenticodeSignature signature = decodeAuthenticodeSignature(blob);
    QVERIFY2(signature.decoded, qPrintable(signature.problem));
    // The lists are compared in order, so the decoder must keep the certificates in the bag's
    // order.
    QCOMPARE(ourCertificates(signature), expected);
}

// The primary digest and every nested one, with their algorithms, in the
// order osslsigncode verifies them.
void TestAuthenticodeSignature::digestsAgreeWithOsslsigncode()
{
    QFETCH(QString, fixture);
    QStringList expected;
    // Only the digest the signature carries is compared; the calculated one is left out.
    for (const OsslsigncodeDigest& digest : osslsigncodeDigests(fixturePath(fixture)))
        expected << QStringLiteral("%1 %2").arg(digest.algorithm, QString::fromLatin1(digest.current.toHex()));
    QVERIFY(!expected.isEmpty());
    const AuthenticodeSignature signature = decodeAuthenticodeSignature(fixtureBlob(fixture));
    QStringList shown{QStringLiteral("%1 %2").arg(signature.digestAlgorithmName,
                                                  QString::fromLatin1(signature.signedDigest.toHex()))};
    // Every decoded signature, primary and nested, must pass its own integrity check on an
    // undamaged fixture.
    QVERIFY(signature.intact);
    for (const AuthenticodeSignature& nested : signature.nested) {
        shown << QStringLiteral("%1 %2").arg(nested.digestAlgorithmName,
                                             QString::fromLatin1(nested.signedDigest.toHex()));
        QVERIFY(nested.intact);
    }
    QCOMPARE(shown, expected);
}

void TestAuthenticodeSignature::signerOfTheFixtures()
{
    const AuthenticodeSignature issued = decodeAuthenticodeSignature(fixtureBlob(QStringLiteral("signed64.exe")));
    // The CA-issued fixture has one signer whose certificate is not the first one in the bag.
    QCOMPARE(issued.signers.size(), 1);
    // The signer names its certificate by the CA as issuer; the bag holds the
    // CA's certificate too, and the signer's is found among them.
    const SignatureSigner& signer = issued.signers[0];
    QCOMPARE(signer.issuer, QStringLiteral("CN = Quorvane Test CA, O = 夸沃恩测试"));
    QCOMPARE(signer.serial, QStringLiteral("8F0123456789ABCD"));
    QCOMPARE(signer.digestAlgorithm, QStringLiteral("SHA256"));
    QCOMPARE(issued.certificates.size(), 2);
    // A negative index would mean the signer's certificate was not found, so it is checked before
    // being used as an index.
    QVERIFY(signer.certificate >= 0);
    QCOMPARE(issued.certificates[signer.certificate].subject, QStringLiteral("CN = Quorvane Test, O = Quorvane"));
    QCOMPARE(issued.digestAlgorithm, std::optional(QCryptographicHash::Sha256));
    QVERIFY(!issued.timestamped);
    QVERIFY(issued.nested.empty());

    const AuthenticodeSignature selfSigned = decodeAuthenticodeSignature(fixtureBlob(QStringLiteral("signed32.exe")));
    QCOMPARE(selfSigned.digestAlgorithm, std::optional(QCryptographicHash::Sha384));
    QCOMPARE(selfSigned.signers.value(0).digestAlgorithm, QStringLiteral("SHA384"));
    // The OID is compared as a dotted string, next to the name and enum already checked.
    QCOMPARE(selfSigned.digestAlgorithmOid, QStringLiteral("2.16.840.1.101.3.4.2.2"));
}

void TestAuthenticodeSignature::damagedSignatures_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("primary");
    QTest::addColumn<QString>("nested");
    // An empty damage leaves the blob as it is; an empty primary or nested message means that
    // signature must stay intact.
    QTest::newRow("intact") << "signed32.exe"
                            << ""
                            << ""
                            << "";
    // The last bytes of the DER are the signer's signature value.
    QTest::newRow("signature value") << "signed32.exe"
                                     << "value"
                                     << "签名值与签名者证书的公钥不符"
                                     << "";
    // Flipping a byte inside the signed digest changes the content, which no longer matches the
    // digest in the signed attributes.
    QTest::newRow("signed digest") << "signed32.exe"
                                   << "digest"
                                   << "签名内容的摘要与签名属性中的不符"
                                   << "";
    // A nested signature sits last, in the signer's unsigned attributes: its
    // damage leaves the primary intact.
    QTest::newRow("nested signature value") << "signednested64.exe"
                                            << "value"
                                            << ""
                                            << "签名值与签名者证书的公钥不符";
}

void TestAuthenticodeSignature::damagedSignatures()
{
    QFETCH(QString, fixture);
    QFETCH(QString, damage);
    QFETCH(QString, primary);
    QFETCH(QString, nested);
    QByteArray blob = fixtureBlob(fixture);
    const AuthenticodeSignature original = decodeAuthenticodeSignature(blob);
    // Ten bytes before the end of the DER falls inside the last signer's signature value: the
    // primary's for signed32.exe, the nested one's for signednested64.exe.
    if (damage == QLatin1String("value"))
        blob = flipped(blob, derEnd(blob) - 10);
    else if (damage == QLatin1String("digest"))
        blob = flipped(blob, blob.indexOf(original.signedDigest) + 3);
    const AuthenticodeSignature signature = decodeAuthenticodeSignature(blob);
    // Damage of this kind must still decode; it shows only as integrity problems.
    QVERIFY(signature.decoded);
    QCOMPARE(signature.intact, primary.isEmpty());
    // Problems are matched by prefix, so the decoder may add detail after the message.
    QVERIFY2(primary.isEmpty() ? signature.integrityProblem.isEmpty() : signature.integrityProblem.startsWith(primary),
             qPrintable(signature.integrityProblem));
    // The decoded signed digest changes only when the digest bytes were the ones damaged.
    QCOMPARE(signature.signedDigest != original.signedDigest, damage == QLatin1String("digest"));
    if (!nested.isEmpty()) {
        // The nested list is a standard container, hence size_t for the comparison.
        QCOMPARE(signature.nested.size(), size_t(1));
        QVERIFY(!signature.nested[0].intact);
        QVERIFY2(signature.nested[0].integrityProblem.startsWith(nested),
                 qPrintable(signature.nested[0].integrityProblem));
    }
}

void TestAuthenticodeSignature::malformedBytesFailCleanly_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("problem");
    const QByteArray blob = fixtureBlob(QStringLiteral("signed32.exe"));
    const QString notPkcs7 = QStringLiteral("不是有效的PKCS#7数据");
    QByteArray noise(4096, '\0');
    // A fixed seed gives the same noise on every run, so a failure can be reproduced.
    QRandomGenerator random(7);
    for (char& byte : noise)
        byte = char(random.bounded(256));
    QTest::newRow("no bytes") << QByteArray() << "没有签名数据";
    QTest::newRow("noise") << noise << notPkcs7;
    // 0x82 0x0f 0xf0 is a two-byte length of 4080, which the 4096 noise bytes after it can hold,
    // so the parser reaches the contents before failing.
    QTest::newRow("noise after a SEQUENCE tag") << QByteArray("\x30\x82\x0f\xf0", 4) + noise << notPkcs7;
    QTest::newRow("first half of a signature") << blob.left(blob.size() / 2) << notPkcs7;
    // A four-byte length of 0xFFFFFFFF, far beyond the 9 bytes given, must be rejected rather than
    // read.
    QTest::newRow("a length of four gigabytes") << QByteArray("\x30\x84\xff\xff\xff\xff\x06\x01\x00", 9) << notPkcs7;
    // 0x30 0x80 opens an indefinite-length SEQUENCE; 10000 of them nest 10000 levels deep with no
    // end, which must fail without exhausting the stack.
    QTest::newRow("ten thousand nested SEQUENCEs") << QByteArray("\x30\x80", 2).repeated(10000) << notPkcs7;
    // ContentInfo { pkcs7-data, [0] OCTET STRING "" }
    QTest::newRow("PKCS#7 data, not signed data")
        << QByteArray::fromHex("300f06092a864886f70d010701a0020400") << "不是PKCS#7 SignedData";
    QByteArray otherContent = blob;
    // The search finds the tag 06 and length 0a of a ten-byte OID, so its content bytes lie at
    // oid+2 to oid+11.
    const int oid = otherContent.indexOf(QByteArray::fromHex("060a2b060104018237020104"));
    // Changing the OID's last content byte leaves the DER well formed but names a different
    // content type.
    otherContent[oid + 11] = 0x05;
    QTest::newRow("signed content of another type") << otherContent << "签名内容不是SpcIndirectDataContent";
}

void TestAuthenticodeSignature::malformedBytesFailCleanly()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, problem);
    const AuthenticodeSignature signature = decodeAuthenticodeSignature(bytes);
    QVERIFY(!signature.decoded);
    QVERIFY2(signature.problem.startsWith(problem), qPrintable(signature.problem));
    // A failed decode must leave no partial certificate list behind.
    QVERIFY(signature.certificates.isEmpty());
}

// A bag of 70 certificates lists the first kMaxSignatureCertificates and
// says it was cut; a signature followed by non-zero bytes says so too.
void TestAuthenticodeSignature::longBagIsCut()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(makeThrowawayKey(folder.path()));
    const QByteArray certificate = readFile(folder.filePath(QStringLiteral("c.pem")));
    // The throwaway certificate repeated 70 times is handed to osslsigncode as extra certificates,
    // so the bag holds more than the decoder lists.
    QVERIFY(writeFile(folder.filePath(QStringLiteral("many.pem")), certificate.repeated(70)));
    const QString out = folder.filePath(QStringLiteral("many.exe"));
    QVERIFY(signWithKey(folder.path(), fixturePath(QStringLiteral("hello32.exe")), out, QStringLiteral("sha256"),
                        {QStringLiteral("-ac"), folder.filePath(QStringLiteral("many.pem"))}));
    const QByteArray blob = signatureBlob(readFile(out));
    const AuthenticodeSignature signature = decodeAuthenticodeSignature(blob);
    // Cutting the list does not affect integrity.
    QVERIFY(signature.intact);
    QCOMPARE(signature.certificates.size(), kMaxSignatureCertificates);
    QVERIFY(signature.certificatesTruncated);
    // osslsigncode's padding after the DER is zeros, so the blob as signed has no non-zero
    // trailing bytes.
    QVERIFY(!signature.trailingNonZero);

    // The blob is cut at the DER's end and the four bytes of "junk" appended, giving four trailing
    // bytes that are not zero.
    const AuthenticodeSignature followed = decodeAuthenticodeSignature(blob.left(derEnd(blob)) + "junk");
    QVERIFY(followed.decoded && followed.intact);
    QCOMPARE(followed.trailingBytes, 4);
    QVERIFY(followed.trailingNonZero);
}

// A GUI-less main, since these tests only decode bytes and run external programs.
QTEST_GUILESS_MAIN(TestAuthenticodeSignature)
#include "tst_authenticodesignature.moc"
