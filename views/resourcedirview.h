#pragma once

#include "treeview.h"

// Reserved for the resource directory; the page shows nothing.
class ResourceDirView : public TreeView {
    Q_OBJECT
public:
    explicit ResourceDirView(QWidget* parent = nullptr);

    void rebuild() override;
    FieldRowList* buildRows() override;
};
