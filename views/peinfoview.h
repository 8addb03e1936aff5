/*
 * Declares a read-only tree view of the image summary that neither writes edits back nor reports
 * presses.
 */
#pragma once

#include "treeview.h"

class PeInfoView : public TreeView {
    Q_OBJECT
public:
    explicit PeInfoView(QWidget* parent = nullptr);

    FieldRowList* buildRows() override;
    QStandardItemModel* buildModel(FieldRowList* rowList) override;

protected:
    bool writesBack() const override { return false; }
    bool reportsPresses() const override { return false; }
};
