#pragma once

#include "exportwalk.h"
#include "treeview.h"

#include <QVector>

// The exported functions, one row each: name, address and ordinal. Read-only
// in effect: edits stay in the model and never reach the image.
class ExportFuncView : public TreeView {
    Q_OBJECT
public:
    explicit ExportFuncView(QWidget* parent = nullptr);
    ~ExportFuncView() override;

    void clearData() override;
    void rebuild() override;
    FieldRowList* buildRows() override;

public slots:
    void showLabel(QModelIndex index) override;
    void slotCopy() override;

private:
    QVector<ExportedFunction>* functionList = nullptr;
    QStandardItemModel* functionModel = nullptr;
};
