#pragma once

#include "treeview.h"

// The eleven fields of the export directory as editable field rows.
class ExportView : public TreeView {
    Q_OBJECT
public:
    explicit ExportView(QWidget* parent = nullptr);

    FieldRowList* buildRows() override;
};
