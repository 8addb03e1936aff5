/*
 * Decodes an Authenticode signature blob, a DER PKCS#7 SignedData, into an AuthenticodeSignature.
 * It decodes the outer SignedData, checks that its content is SpcIndirectDataContent, and takes
 * the signed digest and its algorithm from that content. It then lists the certificate bag and the
 * signers, and verifies the signature over the content bytes. The unsigned attributes of each
 * signer can hold further signatures, which are decoded recursively up to fixed depth and count
 * limits. Any failure is recorded in problem or integrityProblem rather than thrown.
 * compareWithImage then hashes the image with the signed algorithm and compares the result with
 * the signed digest.
 */
#include "authenticodesignature.h"

#include "certificatewalk.h"

#include <openssl/asn1t.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <QCoreApplication>
#include <QDateTime>

#include <algorithm>
#include <climits>
#include <cstring>
#include <ctime>
#include <iterator>
#include <memory>

// The structures of the signed content that OpenSSL does not know, as
// osslsigncode and Windows read them.
//
//   SpcIndirectDataContent ::= SEQUENCE {
//       data          SpcAttributeTypeAndOptionalValue,
//       messageDigest DigestInfo }
//   SpcAttributeTypeAndOptionalValue ::= SEQUENCE { type OID, value ANY OPTIONAL }
//   DigestInfo ::= SEQUENCE { digestAlgorithm AlgorithmIdentifier, digest OCTET STRING }
namespace {

// value is optional in the template, so it stays null when the sequence carries only the type.
struct SpcAttributeTypeAndOptionalValue {
    ASN1_OBJECT* type;
    ASN1_TYPE* value;
};

struct SpcDigestInfo {
    X509_ALGOR* digestAlgorithm;
    ASN1_OCTET_STRING* digest;
};

// The ASN1_SEQUENCE templates below give OpenSSL the layout of these three structs; the fields
// must keep the order of the SEQUENCE elements.
struct SpcIndirectDataContent {
    SpcAttributeTypeAndOptionalValue* data;
    SpcDigestInfo* messageDigest;
};

// clang-format off
ASN1_SEQUENCE(SpcAttributeTypeAndOptionalValue) = {
    ASN1_SIMPLE(SpcAttributeTypeAndOptionalValue, type, ASN1_OBJECT),
    ASN1_OPT(SpcAttributeTypeAndOptionalValue, value, ASN1_ANY),
} ASN1_SEQUENCE_END(SpcAttributeTypeAndOptionalValue)

ASN1_SEQUENCE(SpcDigestInfo) = {
    ASN1_SIMPLE(SpcDigestInfo, digestAlgorithm, X509_ALGOR),
    ASN1_SIMPLE(SpcDigestInfo, digest, ASN1_OCTET_STRING),
} ASN1_SEQUENCE_END(SpcDigestInfo)

ASN1_SEQUENCE(SpcIndirectDataContent) = {
    ASN1_SIMPLE(SpcIndirectDataContent, data, SpcAttributeTypeAndOptionalValue),
    ASN1_SIMPLE(SpcIndirectDataContent, messageDigest, SpcDigestInfo),
} ASN1_SEQUENCE_END(SpcIndirectDataContent)

SpcIndirectDataContent* decodeIndirectData(const unsigned char** in, long length)
{
    // On success, ASN1_item_d2i moves *in past the bytes it consumed. It returns null when the
    // bytes do not match the template.
    return reinterpret_cast<SpcIndirectDataContent*>(
        ASN1_item_d2i(nullptr, in, length, ASN1_ITEM_rptr(SpcIndirectDataContent)));
}
// clang-format on

const char kSpcIndirectDataOid[] = "1.3.6.1.4.1.311.2.1.4";
// Unsigned attributes of type kNestedSignatureOid carry a further whole signature that is decoded
// recursively. The other two OIDs only mark the signature as timestamped.
const char kNestedSignatureOid[] = "1.3.6.1.4.1.311.2.4.1";
const char kCountersignatureOid[] = "1.2.840.113549.1.9.6";
const char kRfc3161TimestampOid[] = "1.3.6.1.4.1.311.3.3.1";

// These deleters let unique_ptr free the OpenSSL objects on every early return from decode and its
// helpers.
struct Pkcs7Free {
    void operator()(PKCS7* p) const { PKCS7_free(p); }
};
struct ContentFree {
    void operator()(SpcIndirectDataContent* p) const
    {
        ASN1_item_free(reinterpret_cast<ASN1_VALUE*>(p), ASN1_ITEM_rptr(SpcIndirectDataContent));
    }
};
struct BioFree {
    void operator()(BIO* p) const { BIO_free(p); }
};

QString oidText(const ASN1_OBJECT* object)
{
    if (!object)
        return QString();
    // The 1 passed to OBJ_obj2txt asks for the dotted numeric form even for known OIDs, so the
    // result can be compared with the OID constants. OBJ_obj2txt returns the full length even when
    // it truncates, hence the clamp to the buffer.
    char text[128];
    const int length = OBJ_obj2txt(text, sizeof text, object, 1);
    if (length <= 0)
        return QString();
    // A longer OID is cut by OBJ_obj2txt; no OID this code looks for is.
    return QString::fromLatin1(text, qMin(length, int(sizeof text) - 1));
}

QString algorithmName(const ASN1_OBJECT* object)
{
    // OBJ_nid2sn gives the short name, for example SHA256 for NID_sha256. OIDs that OpenSSL does
    // not know fall back to their dotted text.
    const int nid = OBJ_obj2nid(object);
    const char* name = nid == NID_undef ? nullptr : OBJ_nid2sn(nid);
    return name ? QString::fromLatin1(name).toUpper() : oidText(object);
}

QString longAlgorithmName(const ASN1_OBJECT* object)
{
    // OBJ_nid2ln gives the long name, for example sha256WithRSAEncryption, which is used for the
    // algorithms that sign certificates.
    const int nid = OBJ_obj2nid(object);
    const char* name = nid == NID_undef ? nullptr : OBJ_nid2ln(nid);
    return name ? QString::fromLatin1(name) : oidText(object);
}

std::optional<QCryptographicHash::Algorithm> qtAlgorithm(const ASN1_OBJECT* object)
{
    // Any other digest yields nullopt, and compareWithImage then leaves the check as not computed.
    switch (OBJ_obj2nid(object)) {
    case NID_md5:
        return QCryptographicHash::Md5;
    case NID_sha1:
        return QCryptographicHash::Sha1;
    case NID_sha256:
        return QCryptographicHash::Sha256;
    case NID_sha384:
        return QCryptographicHash::Sha384;
    case NID_sha512:
        return QCryptographicHash::Sha512;
    default:
        return std::nullopt;
    }
}

QString bioText(BIO* bio)
{
    char* data = nullptr;
    // A memory BIO's data is not NUL-terminated, so the length it reports bounds the read. That
    // length is capped at INT_MAX for QString.
    const long length = BIO_get_mem_data(bio, &data);
    return length > 0 && data ? QString::fromUtf8(data, int(qMin<long>(length, INT_MAX))) : QString();
}

// One line, as `openssl x509 -nameopt oneline,-esc_msb,utf8` writes it:
// names in other scripts stay readable.
QString nameText(const X509_NAME* name)
{
    if (!name)
        return QString();
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    if (!bio)
        return QString();
    // XN_FLAG_ONELINE normally escapes bytes above 0x7F. Removing ASN1_STRFLGS_ESC_MSB and adding
    // UTF8_CONVERT writes every name string as UTF-8 instead.
    const unsigned long flags = (XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB) | ASN1_STRFLGS_UTF8_CONVERT;
    if (X509_NAME_print_ex(bio.get(), name, 0, flags) < 0)
        return QString();
    return bioText(bio.get());
}

QString serialText(const ASN1_INTEGER* serial)
{
    if (!serial)
        return QString();
    const QByteArray bytes(reinterpret_cast<const char*>(ASN1_STRING_get0_data(serial)), ASN1_STRING_length(serial));
    // The serial is shown as the uppercase hex of its magnitude bytes, for example 0x01 0xAB gives
    // "01AB". An empty value is shown as "00", and a negative serial gets a leading '-'.
    const QString hex = bytes.isEmpty() ? QStringLiteral("00") : QString::fromLatin1(bytes.toHex().toUpper());
    return ASN1_STRING_type(serial) == V_ASN1_NEG_INTEGER ? QLatin1Char('-') + hex : hex;
}

QString timeText(const ASN1_TIME* time)
{
    std::tm calendar{};
    if (!time || ASN1_TIME_to_tm(time, &calendar) != 1)
        return QCoreApplication::translate("AuthenticodeSignature", "无效时间");
    // struct tm counts years from 1900 and months from 0, so for example tm_mon 0 becomes month 1.
    const QDate date(calendar.tm_year + 1900, calendar.tm_mon + 1, calendar.tm_mday);
    const QTime clock(calendar.tm_hour, calendar.tm_min, calendar.tm_sec);
    return QDateTime(date, clock, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss 'UTC'"));
}

// Why OpenSSL failed, from its queued errors, which are taken off the queue.
// The reasons a damaged signature gives are said in the page's words, the
// most telling one first (a wrong message digest is also reported as a
// failed signature); the first low-level reason, if any, follows.
QString takeOpenSslError(const QString& fallback)
{
    struct Known {
        int reason;
        const char* text;
    };
    static const Known known[] = {
        {PKCS7_R_DIGEST_FAILURE, QT_TRANSLATE_NOOP("AuthenticodeSignature", "签名内容的摘要与签名属性中的不符")},
        {PKCS7_R_SIGNER_CERTIFICATE_NOT_FOUND, QT_TRANSLATE_NOOP("AuthenticodeSignature", "证书包中没有签名者的证书")},
        {PKCS7_R_NO_SIGNATURES_ON_DATA, QT_TRANSLATE_NOOP("AuthenticodeSignature", "没有签名者")},
        {PKCS7_R_SIGNATURE_FAILURE, QT_TRANSLATE_NOOP("AuthenticodeSignature", "签名值与签名者证书的公钥不符")},
    };
    // best starts one past the table, which means no known reason was seen. A lower index wins, so
    // if both DIGEST_FAILURE and SIGNATURE_FAILURE are queued, the digest message is chosen.
    int best = int(std::size(known));
    QString detail;
    unsigned long code;
    // The whole queue is drained, so errors from this call do not leak into the next OpenSSL
    // check.
    while ((code = ERR_get_error()) != 0) {
        bool matched = false;
        for (int i = 0; i < int(std::size(known)); ++i) {
            if (ERR_GET_LIB(code) == ERR_LIB_PKCS7 && ERR_GET_REASON(code) == known[i].reason) {
                best = std::min(best, i);
                matched = true;
            }
        }
        const char* reason = ERR_reason_error_string(code);
        // detail keeps only the first reason that is not in the table. A reason that matches the
        // table never becomes the detail.
        if (!matched && detail.isEmpty())
            detail = reason ? QString::fromLatin1(reason)
                            : QCoreApplication::translate("AuthenticodeSignature", "OpenSSL错误 %1").arg(code, 0, 16);
    }
    if (best < int(std::size(known))) {
        const QString text = QCoreApplication::translate("AuthenticodeSignature", known[best].text);
        // A known reason with a detail reads as "text(detail)". Without a known reason, the detail
        // alone is returned, or the fallback when the queue held nothing.
        return detail.isEmpty() ? text : QStringLiteral("%1(%2)").arg(text, detail);
    }
    return detail.isEmpty() ? fallback : detail;
}

// The bytes the signer's message digest covers: the content's value without
// its SEQUENCE tag and length, as Windows and osslsigncode hash it.
bool contentValue(const ASN1_STRING* sequence, const unsigned char** value, long* length)
{
    const unsigned char* at = ASN1_STRING_get0_data(sequence);
    long inner = 0;
    int tag = 0;
    int tagClass = 0;
    const int kind = ASN1_get_object(&at, &inner, &tag, &tagClass, ASN1_STRING_length(sequence));
    // The 0x80 bit flags a parse error. Comparing kind with V_ASN1_CONSTRUCTED alone also rejects
    // an indefinite length, whose return value has the low bit set too. Only a definite-length
    // universal SEQUENCE passes.
    if ((kind & 0x80) || kind != V_ASN1_CONSTRUCTED || tag != V_ASN1_SEQUENCE || tagClass != V_ASN1_UNIVERSAL)
        return false;
    *value = at;
    *length = inner;
    return true;
}

void checkIntegrity(PKCS7* p7, const ASN1_STRING* content, AuthenticodeSignature& signature)
{
    const unsigned char* value = nullptr;
    long length = 0;
    // BIO_new_mem_buf takes an int length, so longer content is reported as an invalid encoding
    // instead of being truncated.
    if (!contentValue(content, &value, &length) || length > INT_MAX) {
        signature.integrityProblem = QCoreApplication::translate("AuthenticodeSignature", "签名内容的编码无效");
        return;
    }
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(value, int(length)));
    // No store and no chain: only the signature over the bytes is checked.
    const int flags = PKCS7_NOVERIFY | PKCS7_NOCHAIN | PKCS7_BINARY;
    // The error queue is cleared first so that takeOpenSslError reports only what PKCS7_verify
    // queued.
    ERR_clear_error();
    // The content value is passed as detached data, and PKCS7_BINARY keeps it from text
    // translation, so the digest is taken over the exact bytes. intact is set only on this path.
    if (bio && PKCS7_verify(p7, nullptr, nullptr, bio.get(), nullptr, flags) == 1) {
        signature.intact = true;
        ERR_clear_error();
        return;
    }
    signature.integrityProblem = takeOpenSslError(QCoreApplication::translate("AuthenticodeSignature", "签名无法验证"));
}

void readCertificates(PKCS7* p7, AuthenticodeSignature& signature)
{
    STACK_OF(X509)* certificates = p7->d.sign->cert;
    const int count = certificates ? sk_X509_num(certificates) : 0;
    for (int i = 0; i < count; ++i) {
        // Once the cap is reached, the remaining certificates are dropped and
        // certificatesTruncated records that some were left out.
        if (signature.certificates.size() == kMaxSignatureCertificates) {
            signature.certificatesTruncated = true;
            break;
        }
        X509* certificate = sk_X509_value(certificates, i);
        SignatureCertificate entry;
        // A null slot still appends an empty entry, so that index i of signature.certificates
        // stays index i of the bag. readSigners relies on this.
        if (!certificate) {
            signature.certificates.append(entry);
            continue;
        }
        entry.subject = nameText(X509_get_subject_name(certificate));
        entry.issuer = nameText(X509_get_issuer_name(certificate));
        entry.serial = serialText(X509_get0_serialNumber(certificate));
        entry.notBefore = timeText(X509_get0_notBefore(certificate));
        entry.notAfter = timeText(X509_get0_notAfter(certificate));
        const X509_ALGOR* algorithm = nullptr;
        // Only the signature algorithm is wanted, so the signature bits are not requested.
        X509_get0_signature(nullptr, &algorithm, certificate);
        const ASN1_OBJECT* object = nullptr;
        if (algorithm)
            X509_ALGOR_get0(&object, nullptr, nullptr, algorithm);
        entry.signatureAlgorithm = longAlgorithmName(object);
        signature.certificates.append(entry);
    }
}

// Declared ahead because readUnsignedAttributes decodes nested signatures through decode, which in
// turn calls readSigners.
AuthenticodeSignature decode(const unsigned char* data, long size, int depth);

void readUnsignedAttributes(PKCS7_SIGNER_INFO* signer, AuthenticodeSignature& signature, int depth)
{
    STACK_OF(X509_ATTRIBUTE)* attributes = signer->unauth_attr;
    const int count = attributes ? sk_X509_ATTRIBUTE_num(attributes) : 0;
    for (int i = 0; i < count; ++i) {
        X509_ATTRIBUTE* attribute = sk_X509_ATTRIBUTE_value(attributes, i);
        const QString oid = oidText(X509_ATTRIBUTE_get0_object(attribute));
        // Either attribute type sets timestamped; its value is not parsed.
        if (oid == QLatin1String(kCountersignatureOid) || oid == QLatin1String(kRfc3161TimestampOid))
            signature.timestamped = true;
        if (oid != QLatin1String(kNestedSignatureOid))
            continue;
        const int values = X509_ATTRIBUTE_count(attribute);
        for (int j = 0; j < values; ++j) {
            const ASN1_TYPE* value = X509_ATTRIBUTE_get0_type(attribute, j);
            // Only values encoded as a SEQUENCE are taken as nested signatures. Others are skipped
            // without being counted.
            if (!value || value->type != V_ASN1_SEQUENCE)
                continue;
            // With the depth or the count limit reached, a nested signature is counted in
            // nestedNotRead instead of being decoded. For example, at depth 0 a nested signature
            // is decoded at depth 1 only if 1 is below kMaxSignatureDepth.
            if (depth + 1 >= kMaxSignatureDepth || int(signature.nested.size()) == kMaxNestedSignatures) {
                ++signature.nestedNotRead;
                continue;
            }
            // The sequence holds the nested signature's complete DER, tag included, so decode
            // reads it as a fresh PKCS#7 blob.
            const ASN1_STRING* der = value->value.sequence;
            // The nested signatures of every signer are collected into this one signature's nested
            // list.
            signature.nested.push_back(decode(ASN1_STRING_get0_data(der), ASN1_STRING_length(der), depth + 1));
        }
    }
}

void readSigners(PKCS7* p7, AuthenticodeSignature& signature, int depth)
{
    STACK_OF(PKCS7_SIGNER_INFO)* signers = PKCS7_get_signer_info(p7);
    const int count = signers ? sk_PKCS7_SIGNER_INFO_num(signers) : 0;
    for (int i = 0; i < count; ++i) {
        if (signature.signers.size() == kMaxSignatureSigners) {
            signature.signersTruncated = true;
            break;
        }
        PKCS7_SIGNER_INFO* info = sk_PKCS7_SIGNER_INFO_value(signers, i);
        if (!info)
            continue;
        SignatureSigner signer;
        if (info->issuer_and_serial) {
            signer.issuer = nameText(info->issuer_and_serial->issuer);
            signer.serial = serialText(info->issuer_and_serial->serial);
            STACK_OF(X509)* bag = p7->d.sign->cert;
            const X509* own = bag ? X509_find_by_issuer_and_serial(bag, info->issuer_and_serial->issuer,
                                                                   info->issuer_and_serial->serial)
                                  : nullptr;
            // The signer's certificate is found in the bag and its index is looked up among the
            // listed entries. A certificate beyond the cap, or one that is not found, leaves
            // signer.certificate unset.
            for (int c = 0; own && c < signature.certificates.size(); ++c)
                if (sk_X509_value(bag, c) == own)
                    signer.certificate = c;
        }
        if (info->digest_alg)
            signer.digestAlgorithm = algorithmName(info->digest_alg->algorithm);
        signature.signers.append(signer);
        // Each signer's unsigned attributes are read right after that signer is appended, at the
        // same depth.
        readUnsignedAttributes(info, signature, depth);
    }
}

AuthenticodeSignature decode(const unsigned char* data, long size, int depth)
{
    AuthenticodeSignature signature;
    if (!data || size <= 0) {
        signature.problem = QCoreApplication::translate("AuthenticodeSignature", "没有签名数据");
        return signature;
    }
    const unsigned char* at = data;
    ERR_clear_error();
    // d2i_PKCS7 moves at to the end of the DER object, and the bytes after it are measured below.
    std::unique_ptr<PKCS7, Pkcs7Free> p7(d2i_PKCS7(nullptr, &at, size));
    if (!p7) {
        signature.problem =
            QCoreApplication::translate("AuthenticodeSignature", "不是有效的PKCS#7数据(%1)")
                .arg(takeOpenSslError(QCoreApplication::translate("AuthenticodeSignature", "DER解码失败")));
        return signature;
    }
    // Everything after the DER object counts as trailing. For example, a 1000-byte blob whose DER
    // uses 992 bytes has 8 trailing bytes. All-zero trailing bytes leave trailingNonZero false.
    signature.trailingBytes = int(qMin<long>(size - long(at - data), INT_MAX));
    for (const unsigned char* byte = at; byte < data + size; ++byte)
        if (*byte != 0) {
            signature.trailingNonZero = true;
            break;
        }
    // Only SignedData with embedded content can carry the signed digest; anything else stops here
    // with a problem.
    if (!PKCS7_type_is_signed(p7.get()) || !p7->d.sign || !p7->d.sign->contents) {
        signature.problem = QCoreApplication::translate("AuthenticodeSignature", "不是PKCS#7 SignedData");
        return signature;
    }
    PKCS7* contents = p7->d.sign->contents;
    // The content must carry kSpcIndirectDataOid and be a SEQUENCE. Otherwise the OID that was
    // found is quoted in the problem.
    if (oidText(contents->type) != QLatin1String(kSpcIndirectDataOid) || !contents->d.other ||
        contents->d.other->type != V_ASN1_SEQUENCE) {
        signature.problem =
            QCoreApplication::translate("AuthenticodeSignature", "签名内容不是SpcIndirectDataContent(%1)")
                .arg(oidText(contents->type));
        return signature;
    }
    const ASN1_STRING* content = contents->d.other->value.sequence;
    // A copy of the pointer is advanced by the decoder, so content itself still points at the
    // whole SEQUENCE for checkIntegrity.
    const unsigned char* contentAt = ASN1_STRING_get0_data(content);
    std::unique_ptr<SpcIndirectDataContent, ContentFree> indirect(
        decodeIndirectData(&contentAt, ASN1_STRING_length(content)));
    if (!indirect || !indirect->messageDigest) {
        // OpenSSL's errors from the failed decode are dropped, because the message given here
        // already says what failed.
        ERR_clear_error();
        signature.problem = QCoreApplication::translate("AuthenticodeSignature", "SpcIndirectDataContent的编码无效");
        return signature;
    }
    const ASN1_OBJECT* algorithm = nullptr;
    X509_ALGOR_get0(&algorithm, nullptr, nullptr, indirect->messageDigest->digestAlgorithm);
    signature.digestAlgorithmOid = oidText(algorithm);
    signature.digestAlgorithmName = algorithmName(algorithm);
    signature.digestAlgorithm = qtAlgorithm(algorithm);
    const ASN1_OCTET_STRING* digest = indirect->messageDigest->digest;
    signature.signedDigest =
        QByteArray(reinterpret_cast<const char*>(ASN1_STRING_get0_data(digest)), ASN1_STRING_length(digest));
    // decoded is set once the digest is known, even if the certificates, the signers or the
    // integrity check then fail.
    signature.decoded = true;

    // The certificates must be read before the signers, because readSigners looks up the signers'
    // certificates by their index in signature.certificates.
    readCertificates(p7.get(), signature);
    readSigners(p7.get(), signature, depth);
    checkIntegrity(p7.get(), content, signature);
    return signature;
}

} // namespace

AuthenticodeSignature decodeAuthenticodeSignature(const quint8* data, qint64 size)
{
    // d2i takes a long length, which can be narrower than qint64, so larger sizes are clamped
    // instead of wrapping.
    if (size > LONG_MAX)
        size = LONG_MAX;
    // The outer signature is read at depth 0; nested ones are read at increasing depths.
    return decode(data, long(size), 0);
}

AuthenticodeSignature decodeAuthenticodeSignature(const QByteArray& der)
{
    return decodeAuthenticodeSignature(reinterpret_cast<const quint8*>(der.constData()), der.size());
}

SignatureDigestCheck compareWithImage(const AuthenticodeSignature& signature, const PeImage& image)
{
    SignatureDigestCheck check;
    // Without a decoded signature or a supported digest algorithm, the returned check stays at its
    // defaults, with nothing computed.
    if (!signature.decoded || !signature.digestAlgorithm)
        return check;
    check.fileDigest = authenticodeDigest(image, *signature.digestAlgorithm);
    // An empty digest from authenticodeDigest means the image could not be hashed. matches then
    // stays false instead of comparing two empty values.
    check.computed = !check.fileDigest.isEmpty();
    check.matches = check.computed && check.fileDigest == signature.signedDigest;
    return check;
}
