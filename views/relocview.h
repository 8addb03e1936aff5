#pragma once

#include "treeview.h"

class RelocView : public TreeView {
    Q_OBJECT
public:
    explicit RelocView(QWidget* parent = nullptr);

    void rebuild() override;
    FieldRowList* buildRows() override;
    void setCompanionView(QWidget* companion);

private:
    QWidget* entryView = nullptr;
};
