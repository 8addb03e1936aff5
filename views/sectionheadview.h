#pragma once

#include "treeview.h"

class SectionHeadView : public TreeView {
    Q_OBJECT
public:
    explicit SectionHeadView(QWidget* parent = nullptr);

    void rebuild() override;
    FieldRowList* buildRows() override;
};
