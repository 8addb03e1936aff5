#pragma once

#include "treeview.h"

#include <QTableView>
class ImportView : public TreeView {
    Q_OBJECT
public:
    explicit ImportView(QWidget* parent = nullptr);

    void rebuild() override;
    FieldRowList* buildRows() override;
    void setCompanionView(QTableView* companion);

private:
    QTableView* thunkTable = nullptr;
};
