#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include <optional>
#include <vector>

class PeImage;

// Certificates of one signature's bag listed: real bags hold the signer's
// chain and a timestamp authority's, a handful; a hostile one holds as many
// as its bytes allow.
constexpr int kMaxSignatureCertificates = 1 << 6;
// Signers of one signature listed: Authenticode has exactly one.
constexpr int kMaxSignatureSigners = 1 << 4;
// Nested signatures read below one signature, and how deep: signing tools
// nest every further signature under the primary one's signer, one level.
constexpr int kMaxNestedSignatures = 1 << 4;
constexpr int kMaxSignatureDepth = 3;

// One certificate of a signature's bag, as text for the page.
struct SignatureCertificate {
    QString subject; // "CN = Quorvane Test, O = ..."
    QString issuer;
    QString serial;    // upper-case hexadecimal, as `openssl x509 -serial` writes it
    QString notBefore; // "2026-12-13 23:26:15 UTC"
    QString notAfter;
    QString signatureAlgorithm; // "sha256WithRSAEncryption", or the OID
};

// Whom a signer info names: the issuer and serial number of its certificate.
struct SignatureSigner {
    QString issuer;
    QString serial;
    QString digestAlgorithm; // "SHA256"
    int certificate = -1;    // its certificate's place in the bag; -1 when the bag lacks it
};

// What a PKCS_SIGNED_DATA entry holds: a PKCS#7 SignedData whose content,
// SpcIndirectDataContent, carries the digest of the file it signs.
struct AuthenticodeSignature {
    // False when the bytes are no such SignedData; `problem` says why.
    bool decoded = false;
    QString problem;

    // The digest the signature carries and the algorithm it names.
    QString digestAlgorithmOid;  // "2.16.840.1.101.3.4.2.1"
    QString digestAlgorithmName; // "SHA256", or the OID when OpenSSL has no name for it
    std::optional<QCryptographicHash::Algorithm> digestAlgorithm; // none when Qt cannot compute it
    QByteArray signedDigest;

    QVector<SignatureSigner> signers;
    bool signersTruncated = false;
    QVector<SignatureCertificate> certificates;
    bool certificatesTruncated = false;

    // The signer's signature checks out over the signed attributes, and
    // their message digest over the content: the bytes are as signed. Whether
    // the signer is to be trusted is not asked.
    bool intact = false;
    QString integrityProblem;

    // A countersignature or RFC 3161 timestamp is attached (not checked).
    bool timestamped = false;
    // Further signatures of the same file, under the signer's unsigned
    // attribute 1.3.6.1.4.1.311.2.4.1.
    std::vector<AuthenticodeSignature> nested;
    int nestedNotRead = 0; // beyond kMaxNestedSignatures or kMaxSignatureDepth

    // Bytes after the DER object: the entry's padding to 8 bytes, zeros.
    int trailingBytes = 0;
    bool trailingNonZero = false;
};

// Decodes the bCertificate bytes of a PKCS_SIGNED_DATA entry and checks the
// integrity of the signature. Malformed input gives decoded == false and a
// reason, never more than the bytes given are read.
AuthenticodeSignature decodeAuthenticodeSignature(const quint8* data, qint64 size);
AuthenticodeSignature decodeAuthenticodeSignature(const QByteArray& der);

// The signature's digest beside the image's own, computed with the algorithm
// the signature names.
struct SignatureDigestCheck {
    QByteArray fileDigest; // empty when the algorithm cannot be computed
    bool computed = false;
    bool matches = false;
};

SignatureDigestCheck compareWithImage(const AuthenticodeSignature& signature, const PeImage& image);
