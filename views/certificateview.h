#pragma once

#include "treeview.h"

#include <QVector>

// The certificate table: one top-level row per WIN_CERTIFICATE ("证书 0"),
// its three fields as editable children, then, for an Authenticode
// signature, read-only rows: the digest it signs beside the file's own,
// whether they agree, whether the signature data is intact (its trust is
// not judged), the signer with the certificates of the signature's bag,
// and nested signatures the same way. A file without a table says so in
// one row.
class CertificateView : public TreeView {
    Q_OBJECT
public:
    explicit CertificateView(QWidget* parent = nullptr);

    void clearData() override;
    FieldRowList* buildRows() override;
    QStandardItemModel* buildModel(FieldRowList* rowList) override;

public slots:
    void ChangeData(QModelIndex topLeft, QModelIndex bottomRight, QVector<int> roles) override;

protected:
    FieldRow* rowAt(const QModelIndex& index) const override;
    void afterRebuild() override;

private:
    // An entry's title in `rows`, followed there by its `fieldCount` field
    // rows; the rows of what it holds come after the fields.
    struct EntryRows {
        int title = 0;
        int fieldCount = 0;
    };
    QVector<EntryRows> entries;
};
