#pragma once

#include "treeview.h"

// The section table: per section header its name, nine numeric fields and
// three blank separator rows. The name is edited as text. Its rows are made
// when they are shown or pressed (SectionList), not when the page is built.
class SectionHeadView : public TreeView {
    Q_OBJECT
public:
    explicit SectionHeadView(QWidget* parent = nullptr);

    FieldRowList* buildRows() override;
    QAbstractItemModel* buildModel(FieldRowList* rows) override;

    // The name is text: its editor opens with the name as the cell shows it.
    QString editorText(const QModelIndex& index) const override;

protected:
    FieldRow* rowAt(const QModelIndex& index) const override;

public slots:
    void showLabel(QModelIndex index) override;
    void ChangeData(QModelIndex topLeft, QModelIndex bottomRight, QVector<int> roles) override;
};
