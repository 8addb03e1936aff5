#pragma once

#include "treeview.h"

class BindImport : public TreeView {
    Q_OBJECT
public:
    explicit BindImport(QWidget* parent = nullptr);

    void rebuild() override;
    FieldRowList* buildRows() override;
};
