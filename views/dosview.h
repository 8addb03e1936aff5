/*
 * The DOS header page, whose rows come from buildRows.
 */
#pragma once

#include "treeview.h"

class DosView : public TreeView {
    Q_OBJECT
public:
    explicit DosView(QWidget* parent = nullptr);

    FieldRowList* buildRows() override;
};
