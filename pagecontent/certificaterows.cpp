/*
 * Builds the rows of the certificate page from the walk of the certificate table. Each entry
 * becomes a title row with its header fields under it at depth 1, then rows of what it holds. PKCS
 * signed data is decoded and laid out by addSignatureRows, which recurses into nested signatures
 * one depth further each time. InfoRows carries the image, the list and the current depth, so rows
 * are appended in order and their depths alone give the tree. Notices about the table as a whole
 * come after all the entries.
 */
#include "certificaterows.h"

#include "authenticodesignature.h"
#include "certificatewalk.h"
#include "peimage.h"
#include "truncatedrow.h"
#include "valuetext.h"
#include <QCoreApplication>

namespace {

QString digestText(const QString& algorithm, const QByteArray& digest)
{
    // The hex of the digest is written lowercase and without separators, after the algorithm's
    // name and one space.
    return QStringLiteral("%1 %2").arg(algorithm, QString::fromLatin1(digest.toHex()));
}

QString problemText(CertificateEntry::Problem problem)
{
    switch (problem) {
    case CertificateEntry::TooShort:
        return QCoreApplication::translate("CertificateRows", "dwLength小于8，找不到下一项，证书表在此结束");
    case CertificateEntry::LeavesFile:
        return QCoreApplication::translate("CertificateRows", "本项超出文件末尾，证书表在此结束");
    case CertificateEntry::LeavesTable:
        return QCoreApplication::translate("CertificateRows", "本项超出证书表的末尾(目录项的Size)");
    case CertificateEntry::None:
        break;
    }
    // None gives a null string; callers add a problem row only when the problem is not None.
    return QString();
}

// Rows of what an entry holds, none backed by a field, at one depth.
struct InfoRows {
    const PeImage& image;
    FieldRowList& list;
    int depth;

    FieldRow* add(const QString& name, const QString& value, const QString& note) const
    {
        // These rows stand for no bytes of the file: size 0 and no data.
        FieldRow* row = makeRow(name, value, 0, nullptr, note);
        row->depth = depth;
        list.append(row);
        return row;
    }
    void notice(const QString& text) const { list.append(makeNotice(text, depth)); }
    // A copy one level deeper that appends to the same list, so rows added through it land after
    // the current row, under it.
    InfoRows under() const { return {image, list, depth + 1}; }
};

void addSignatureRows(const InfoRows& rows, const AuthenticodeSignature& signature)
{
    // An undecodable signature gets one row saying why, and none of the digest, signer or
    // certificate rows.
    if (!signature.decoded) {
        rows.add(QCoreApplication::translate("CertificateRows", "签名数据"),
                 QCoreApplication::translate("CertificateRows", "无法解析: %1").arg(signature.problem), QString());
        return;
    }
    rows.add(QCoreApplication::translate("CertificateRows", "签名摘要"),
             digestText(signature.digestAlgorithmName, signature.signedDigest),
             QCoreApplication::translate("CertificateRows", "签名中记录的文件摘要(算法OID %1)")
                 .arg(signature.digestAlgorithmOid));
    const SignatureDigestCheck check = compareWithImage(signature, rows.image);
    const QString rule =
        QCoreApplication::translate("CertificateRows", "按Authenticode规则计算: 跳过CheckSum、证书表目录项和证书表");
    // computed is false when the digest algorithm is not supported; both the file digest and the
    // comparison rows then say so instead of giving values.
    if (check.computed) {
        rows.add(QCoreApplication::translate("CertificateRows", "文件摘要"),
                 digestText(signature.digestAlgorithmName, check.fileDigest), rule);
        rows.add(QCoreApplication::translate("CertificateRows", "摘要比较"),
                 check.matches ? QCoreApplication::translate("CertificateRows", "签名摘要一致")
                               : QCoreApplication::translate("CertificateRows", "签名摘要不一致"),
                 check.matches
                     ? QCoreApplication::translate("CertificateRows", "签名后文件未被修改")
                     : QCoreApplication::translate("CertificateRows", "签名后文件被修改过，或签名不属于此文件"));
    } else {
        rows.add(QCoreApplication::translate("CertificateRows", "文件摘要"),
                 QCoreApplication::translate("CertificateRows", "无法计算: 不支持的摘要算法%1")
                     .arg(signature.digestAlgorithmName),
                 rule);
        rows.add(QCoreApplication::translate("CertificateRows", "摘要比较"),
                 QCoreApplication::translate("CertificateRows", "无法比较"), QString());
    }
    rows.add(QCoreApplication::translate("CertificateRows", "签名完整性"),
             signature.intact
                 ? QCoreApplication::translate("CertificateRows", "签名数据完整")
                 : QCoreApplication::translate("CertificateRows", "签名数据已损坏: %1").arg(signature.integrityProblem),
             QCoreApplication::translate("CertificateRows", "用签名者证书的公钥验证签名"));
    rows.add(QCoreApplication::translate("CertificateRows", "信任"),
             QCoreApplication::translate("CertificateRows", "只检查了签名的完整性，未判断证书是否可信"), QString());
    // The timestamp row appears only when there is one, and its note says it was not checked.
    if (signature.timestamped)
        rows.add(QCoreApplication::translate("CertificateRows", "时间戳"),
                 QCoreApplication::translate("CertificateRows", "有"),
                 QCoreApplication::translate("CertificateRows", "未检查时间戳"));

    // The first signer is the row itself; the others and the bag's
    // certificates are listed under it.
    FieldRow* signer = rows.add(QCoreApplication::translate("CertificateRows", "签名者"),
                                QCoreApplication::translate("CertificateRows", "无"), QString());
    const InfoRows underSigner = rows.under();
    for (int i = 0; i < signature.signers.size(); ++i) {
        const SignatureSigner& one = signature.signers[i];
        const QString who = one.certificate >= 0
                                ? signature.certificates[one.certificate].subject
                                : QCoreApplication::translate("CertificateRows", "(证书包中没有其证书)");
        const QString note = QCoreApplication::translate("CertificateRows", "颁发者: %1   序列号: %2   摘要算法: %3")
                                 .arg(one.issuer, one.serial, one.digestAlgorithm);
        if (i == 0) {
            signer->valueText = who;
            signer->note = note;
        } else {
            // Further signers sit one depth below and are numbered from 1, since signer 0 is the
            // row itself.
            underSigner.add(QCoreApplication::translate("CertificateRows", "签名者 %1").arg(i), who, note);
        }
    }
    // This notice follows the signer rows, so it sits before the certificates in the list.
    if (signature.signersTruncated)
        underSigner.notice(truncatedRowText());
    for (int c = 0; c < signature.certificates.size(); ++c) {
        const SignatureCertificate& certificate = signature.certificates[c];
        bool signs = false;
        // A certificate is marked as a signer's when any signer points to its index, not only the
        // first one.
        for (const SignatureSigner& one : signature.signers)
            signs = signs || one.certificate == c;
        underSigner.add(certificate.subject,
                        signs ? QCoreApplication::translate("CertificateRows", "签名者的证书") : QString(),
                        QCoreApplication::translate("CertificateRows", "证书包中的第%1个证书").arg(c));
        // Issuer, serial, validity and algorithm go two depths below the signer row, under the
        // certificate's own row.
        const InfoRows details = underSigner.under();
        details.add(QCoreApplication::translate("CertificateRows", "颁发者"), certificate.issuer, QString());
        details.add(QCoreApplication::translate("CertificateRows", "序列号"), certificate.serial, QString());
        details.add(
            QCoreApplication::translate("CertificateRows", "有效期"),
            QCoreApplication::translate("CertificateRows", "%1 至 %2").arg(certificate.notBefore, certificate.notAfter),
            QCoreApplication::translate("CertificateRows", "未与当前时间比较"));
        details.add(QCoreApplication::translate("CertificateRows", "签名算法"), certificate.signatureAlgorithm,
                    QString());
    }
    if (signature.certificatesTruncated)
        underSigner.notice(truncatedRowText());

    for (size_t n = 0; n < signature.nested.size(); ++n) {
        const AuthenticodeSignature& nested = signature.nested[n];
        // The nested heading sits at the same depth as this signature's rows, and its contents one
        // further down through the recursive call.
        rows.add(QCoreApplication::translate("CertificateRows", "嵌套签名 %1").arg(n),
                 nested.decoded ? nested.digestAlgorithmName : QString(),
                 QCoreApplication::translate("CertificateRows", "签名者的未签名属性中的另一个签名"));
        addSignatureRows(rows.under(), nested);
    }
    // Nested signatures the decoder did not read are only counted here, as one row.
    if (signature.nestedNotRead > 0)
        rows.add(QCoreApplication::translate("CertificateRows", "嵌套签名"),
                 QCoreApplication::translate("CertificateRows", "另有%1个未读取").arg(signature.nestedNotRead),
                 QCoreApplication::translate("CertificateRows", "嵌套过深或过多"));
    // Only nonzero bytes after the signature data are reported.
    if (signature.trailingNonZero)
        rows.add(
            QCoreApplication::translate("CertificateRows", "填充"),
            QCoreApplication::translate("CertificateRows", "签名数据后的%1字节不全为0").arg(signature.trailingBytes),
            QCoreApplication::translate("CertificateRows", "签名数据后应只有补齐到8字节的0"));
}

} // namespace

FieldRowList* certificateRows(const PeImage& image)
{
    auto* list = new FieldRowList;
    // An image without a buffer gets an empty list, with no notice.
    if (!image.fileBuffer())
        return list;
    const CertificateWalk walk = walkCertificates(image);
    if (!walk.present) {
        list->append(makeNotice(QCoreApplication::translate("CertificateRows", "无证书表")));
        return list;
    }
    // A table listed in the directory but lying outside the file gets only its notice, no entries.
    if (!walk.tableInFile) {
        list->append(makeNotice(QCoreApplication::translate("CertificateRows", "证书表不在文件中")));
        return list;
    }
    for (int i = 0; i < walk.entries.size(); ++i) {
        const CertificateEntry& entry = walk.entries[i];
        // Only the part of the entry inside the file counts: length 0x2000 at offset 0x1000 in a
        // 0x1800-byte file gives 0x800, then clamped to fit a qint32 row size.
        const quint64 inFile = qMin<quint64>(entry.length, quint64(image.fileSize()) - entry.offset);
        // The title row's bytes are the WIN_CERTIFICATE header only, while its size covers the
        // whole entry as far as the file holds it.
        list->append(makeRow(QCoreApplication::translate("CertificateRows", "证书 %1").arg(i), QString(),
                             qint32(qMin<quint64>(inFile, 0x7FFFFFFF)),
                             image.bytesAt(entry.offset, sizeof(WIN_CERTIFICATE)), certificateTypeName(entry.type)));
        for (const HeaderField& field : certificateFields(image, entry.offset, i)) {
            FieldRow* row = makeFieldRow(image, field);
            // These two field notes carry a %1 that is filled with the decoded revision or type
            // name.
            if (field.id.endsWith(QLatin1String(".wRevision")))
                row->note = row->note.arg(certificateRevisionName(entry.revision));
            else if (field.id.endsWith(QLatin1String(".wCertificateType")))
                row->note = row->note.arg(certificateTypeName(entry.type));
            row->depth = 1;
            list->append(row);
        }
        // Entry information shares depth 1 with the header fields, so it reads as more rows of the
        // same entry.
        const InfoRows info{image, *list, 1};
        if (entry.problem != CertificateEntry::None)
            info.add(QCoreApplication::translate("CertificateRows", "问题"), problemText(entry.problem), QString());
        // The content is read only for an entry that whole() accepts; a cut entry shows its fields
        // and problem row only.
        if (entry.whole()) {
            if (entry.type == WIN_CERT_TYPE_PKCS_SIGNED_DATA) {
                // The signature is decoded from the content after the header, sized by
                // contentSize().
                const AuthenticodeSignature signature = decodeAuthenticodeSignature(
                    image.bytesAt(entry.contentOffset(), entry.contentSize()), qint64(entry.contentSize()));
                addSignatureRows(info, signature);
            } else {
                // Other certificate types show just their content size.
                info.add(QCoreApplication::translate("CertificateRows", "内容"),
                         QCoreApplication::translate("CertificateRows", "%1字节").arg(entry.contentSize()),
                         QCoreApplication::translate("CertificateRows", "只解析PKCS_SIGNED_DATA类型的证书"));
            }
        }
    }
    if (walk.tableInHeaders)
        list->append(makeNotice(
            QCoreApplication::translate("CertificateRows", "证书表位于PE头中(偏移%1)").arg(walk.tableOffset, 0, 16)));
    if (walk.tableCut)
        list->append(makeNotice(QCoreApplication::translate("CertificateRows", "证书表超出文件末尾(偏移%1，大小%2)")
                                    .arg(walk.tableOffset, 0, 16)
                                    .arg(walk.tableSize, 0, 16)));
    if (walk.leftoverBytes > 0)
        list->append(makeNotice(
            QCoreApplication::translate("CertificateRows", "证书表末尾的%1字节不足一项").arg(walk.leftoverBytes)));
    // When the walk stopped early with no entries, the truncation notice stands alone instead of
    // the empty-table one.
    if (walk.entries.isEmpty() && !walk.truncated)
        list->append(makeNotice(QCoreApplication::translate("CertificateRows", "证书表中没有证书")));
    if (walk.truncated)
        list->append(makeNotice(truncatedRowText()));
    return list;
}
