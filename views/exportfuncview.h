#pragma once

#include "treeview.h"

class ExportFuncView : public TreeView {
    Q_OBJECT
public:
    explicit ExportFuncView(QWidget* parent = nullptr);

    void rebuild() override;
    FieldRowList* buildRows() override;
};
