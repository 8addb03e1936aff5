#pragma once

#include "treeview.h"

class DosView : public TreeView {
    Q_OBJECT
public:
    explicit DosView(QWidget* parent = nullptr);

    void rebuild() override;
    FieldRowList* buildRows() override;
};
