#pragma once

#include "treeview.h"

#include <QTableView>
class IATView : public TreeView {
    Q_OBJECT
public:
    explicit IATView(QWidget* parent = nullptr);

    void rebuild() override;
    FieldRowList* buildRows() override;
    void setCompanionView(QTableView* companion);

private:
    QTableView* iatTable = nullptr;
};
