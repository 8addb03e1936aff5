#include "certificateview.h"

#include "authenticodesignature.h"
#include "certificatewalk.h"
#include "peimage.h"
#include "truncatedrow.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHeaderView>
#include <QStandardItemModel>

#include <functional>

namespace {

QString digestText(const QString& algorithm, const QByteArray& digest)
{
    return QStringLiteral("%1 %2").arg(algorithm, QString::fromLatin1(digest.toHex()));
}

QString problemText(CertificateEntry::Problem problem)
{
    switch (problem) {
    case CertificateEntry::TooShort:
        return QStringLiteral("dwLength小于8，找不到下一项，证书表在此结束");
    case CertificateEntry::LeavesFile:
        return QStringLiteral("本项超出文件末尾，证书表在此结束");
    case CertificateEntry::LeavesTable:
        return QStringLiteral("本项超出证书表的末尾(目录项的Size)");
    case CertificateEntry::None:
        break;
    }
    return QString();
}

} // namespace

CertificateView::CertificateView(QWidget* parent) : TreeView(parent)
{
}

void CertificateView::clearData()
{
    TreeView::clearData();
    entries.clear();
    closingRows.clear();
}

void CertificateView::addSignatureRows(std::vector<InfoRow>& target, const AuthenticodeSignature& signature) const
{
    if (!signature.decoded) {
        target.push_back(
            {QStringLiteral("签名数据"), QStringLiteral("无法解析: %1").arg(signature.problem), QString(), {}});
        return;
    }
    target.push_back({QStringLiteral("签名摘要"),
                      digestText(signature.digestAlgorithmName, signature.signedDigest),
                      QStringLiteral("签名中记录的文件摘要(算法OID %1)").arg(signature.digestAlgorithmOid),
                      {}});
    const SignatureDigestCheck check = compareWithImage(signature, *image);
    const QString rule = QStringLiteral("按Authenticode规则计算: 跳过CheckSum、证书表目录项和证书表");
    if (check.computed) {
        target.push_back(
            {QStringLiteral("文件摘要"), digestText(signature.digestAlgorithmName, check.fileDigest), rule, {}});
        target.push_back({QStringLiteral("摘要比较"),
                          check.matches ? QStringLiteral("签名摘要一致") : QStringLiteral("签名摘要不一致"),
                          check.matches ? QStringLiteral("签名后文件未被修改")
                                        : QStringLiteral("签名后文件被修改过，或签名不属于此文件"),
                          {}});
    } else {
        target.push_back({QStringLiteral("文件摘要"),
                          QStringLiteral("无法计算: 不支持的摘要算法%1").arg(signature.digestAlgorithmName),
                          rule,
                          {}});
        target.push_back({QStringLiteral("摘要比较"), QStringLiteral("无法比较"), QString(), {}});
    }
    target.push_back({QStringLiteral("签名完整性"),
                      signature.intact ? QStringLiteral("签名数据完整")
                                       : QStringLiteral("签名数据已损坏: %1").arg(signature.integrityProblem),
                      QStringLiteral("用签名者证书的公钥验证签名"),
                      {}});
    target.push_back(
        {QStringLiteral("信任"), QStringLiteral("只检查了签名的完整性，未判断证书是否可信"), QString(), {}});
    if (signature.timestamped)
        target.push_back({QStringLiteral("时间戳"), QStringLiteral("有"), QStringLiteral("未检查时间戳"), {}});

    InfoRow signer{QStringLiteral("签名者"), QStringLiteral("无"), QString(), {}};
    for (int i = 0; i < signature.signers.size(); ++i) {
        const SignatureSigner& one = signature.signers[i];
        const QString who = one.certificate >= 0 ? signature.certificates[one.certificate].subject
                                                 : QStringLiteral("(证书包中没有其证书)");
        const QString note =
            QStringLiteral("颁发者: %1   序列号: %2   摘要算法: %3").arg(one.issuer, one.serial, one.digestAlgorithm);
        if (i == 0) {
            signer.value = who;
            signer.note = note;
        } else {
            signer.children.push_back({QStringLiteral("签名者 %1").arg(i), who, note, {}});
        }
    }
    if (signature.signersTruncated)
        signer.children.push_back({truncatedRowText(), QString(), QString(), {}});
    for (int c = 0; c < signature.certificates.size(); ++c) {
        const SignatureCertificate& certificate = signature.certificates[c];
        bool signs = false;
        for (const SignatureSigner& one : signature.signers)
            signs = signs || one.certificate == c;
        InfoRow row{certificate.subject,
                    signs ? QStringLiteral("签名者的证书") : QString(),
                    QStringLiteral("证书包中的第%1个证书").arg(c),
                    {}};
        row.children.push_back({QStringLiteral("颁发者"), certificate.issuer, QString(), {}});
        row.children.push_back({QStringLiteral("序列号"), certificate.serial, QString(), {}});
        row.children.push_back({QStringLiteral("有效期"),
                                QStringLiteral("%1 至 %2").arg(certificate.notBefore, certificate.notAfter),
                                QStringLiteral("未与当前时间比较"),
                                {}});
        row.children.push_back({QStringLiteral("签名算法"), certificate.signatureAlgorithm, QString(), {}});
        signer.children.push_back(row);
    }
    if (signature.certificatesTruncated)
        signer.children.push_back({truncatedRowText(), QString(), QString(), {}});
    target.push_back(signer);

    for (size_t n = 0; n < signature.nested.size(); ++n) {
        const AuthenticodeSignature& nested = signature.nested[n];
        InfoRow row{QStringLiteral("嵌套签名 %1").arg(n),
                    nested.decoded ? nested.digestAlgorithmName : QString(),
                    QStringLiteral("签名者的未签名属性中的另一个签名"),
                    {}};
        addSignatureRows(row.children, nested);
        target.push_back(row);
    }
    if (signature.nestedNotRead > 0)
        target.push_back({QStringLiteral("嵌套签名"),
                          QStringLiteral("另有%1个未读取").arg(signature.nestedNotRead),
                          QStringLiteral("嵌套过深或过多"),
                          {}});
    if (signature.trailingNonZero)
        target.push_back({QStringLiteral("填充"),
                          QStringLiteral("签名数据后的%1字节不全为0").arg(signature.trailingBytes),
                          QStringLiteral("签名数据后应只有补齐到8字节的0"),
                          {}});
}

FieldRowList* CertificateView::buildRows()
{
    auto* list = new FieldRowList;
    if (!image || !image->fileBuffer) {
        qDebug() << "未初始化";
        return list;
    }
    const CertificateWalk walk = walkCertificates(*image);
    if (!walk.present) {
        closingRows << QStringLiteral("无证书表");
        return list;
    }
    if (!walk.tableInFile) {
        closingRows << QStringLiteral("证书表不在文件中");
        return list;
    }
    for (int i = 0; i < walk.entries.size(); ++i) {
        const CertificateEntry& entry = walk.entries[i];
        EntryRows places;
        places.title = list->size();
        const quint64 inFile = qMin<quint64>(entry.length, quint64(image->fileSize) - entry.offset);
        list->append(createRow(QStringLiteral("证书 %1").arg(i), QString(), qint32(qMin<quint64>(inFile, 0x7FFFFFFF)),
                               image->bytesAt(entry.offset, sizeof(WIN_CERTIFICATE)), certificateTypeName(entry.type)));
        for (const HeaderField& field : certificateFields(*image, entry.offset, i)) {
            FieldRow* row = createFieldRow(*image, field);
            if (field.id.endsWith(QLatin1String(".wRevision")))
                row->note = row->note.arg(certificateRevisionName(entry.revision));
            else if (field.id.endsWith(QLatin1String(".wCertificateType")))
                row->note = row->note.arg(certificateTypeName(entry.type));
            list->append(row);
            ++places.fieldCount;
        }
        if (entry.problem != CertificateEntry::None)
            places.info.push_back({QStringLiteral("问题"), problemText(entry.problem), QString(), {}});
        if (entry.whole()) {
            if (entry.type == WIN_CERT_TYPE_PKCS_SIGNED_DATA) {
                const AuthenticodeSignature signature = decodeAuthenticodeSignature(
                    image->bytesAt(entry.contentOffset(), entry.contentSize()), qint64(entry.contentSize()));
                addSignatureRows(places.info, signature);
            } else {
                places.info.push_back({QStringLiteral("内容"),
                                       QStringLiteral("%1字节").arg(entry.contentSize()),
                                       QStringLiteral("只解析PKCS_SIGNED_DATA类型的证书"),
                                       {}});
            }
        }
        entries.append(places);
    }
    if (walk.tableInHeaders)
        closingRows << QStringLiteral("证书表位于PE头中(偏移%1)").arg(walk.tableOffset, 0, 16);
    if (walk.tableCut)
        closingRows << QStringLiteral("证书表超出文件末尾(偏移%1，大小%2)")
                           .arg(walk.tableOffset, 0, 16)
                           .arg(walk.tableSize, 0, 16);
    if (walk.leftoverBytes > 0)
        closingRows << QStringLiteral("证书表末尾的%1字节不足一项").arg(walk.leftoverBytes);
    if (walk.entries.isEmpty() && !walk.truncated)
        closingRows << QStringLiteral("证书表中没有证书");
    if (walk.truncated)
        closingRows << truncatedRowText();
    return list;
}

QStandardItemModel* CertificateView::buildModel(FieldRowList* rowList)
{
    auto* result = new QStandardItemModel;
    std::function<QList<QStandardItem*>(const InfoRow&)> infoCells = [&](const InfoRow& info) {
        QList<QStandardItem*> cells{readOnlyItem(info.name, info.note), readOnlyItem(info.value, info.note),
                                    readOnlyItem(info.note)};
        for (const InfoRow& child : info.children)
            cells.first()->appendRow(infoCells(child));
        return cells;
    };
    for (const EntryRows& places : entries) {
        if (!rowList || places.title + places.fieldCount >= rowList->size())
            break;
        const FieldRow* title = rowList->at(places.title);
        QList<QStandardItem*> cells{readOnlyItem(title->name, title->note), readOnlyItem(title->valueText),
                                    readOnlyItem(title->note)};
        for (int j = 0; j < places.fieldCount; ++j) {
            cells.first()->appendRow(fieldCells(*rowList->at(places.title + 1 + j), true));
        }
        for (const InfoRow& info : places.info)
            cells.first()->appendRow(infoCells(info));
        result->appendRow(cells);
    }
    for (const QString& text : closingRows)
        result->appendRow(readOnlyItem(text));
    return result;
}

void CertificateView::afterRebuild()
{
    if (header()->count() > 0)
        header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
}

FieldRow* CertificateView::rowAt(const QModelIndex& index) const
{
    if (!rows || !index.isValid())
        return nullptr;
    const QModelIndex parent = index.parent();
    if (!parent.isValid())
        return index.row() < entries.size() ? rows->at(entries[index.row()].title) : nullptr;
    if (parent.parent().isValid() || parent.row() >= entries.size())
        return nullptr;
    const EntryRows& places = entries[parent.row()];
    return index.row() < places.fieldCount ? rows->at(places.title + 1 + index.row()) : nullptr;
}

void CertificateView::ChangeData(QModelIndex topLeft, QModelIndex bottomRight, QVector<int> roles)
{
    Q_UNUSED(bottomRight);
    Q_UNUSED(roles);
    // Only the entries' own fields are written back; the rows below them say
    // what the signature holds.
    if (topLeft.column() != 1 || !topLeft.parent().isValid())
        return;
    FieldRow* row = rowAt(topLeft);
    if (!row)
        return;
    if (!rowsAreLive()) {
        reportStale();
        return;
    }
    writeEditedValue(topLeft, row);
}
