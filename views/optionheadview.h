#pragma once

#include "treeview.h"

class OptionHeadView : public TreeView {
    Q_OBJECT
public:
    explicit OptionHeadView(QWidget* parent = nullptr);

    void rebuild() override;
    FieldRowList* buildRows() override;
};
