#pragma once

#include "treeview.h"

#include <QList>

struct IMAGE_BASE_RELOCATION;

// One relocation block found by the block walk.
struct RelocBlock {
    IMAGE_BASE_RELOCATION* block = nullptr; // its header in the image buffer
    qint32 index = 0;                       // position in the walk, from 0
    QString sectionName;                    // section that holds its page
    quint32 pageRva = 0;                    // VirtualAddress at walk time
};

// The base relocation blocks, one row each, and in a companion view the
// entries of the block pressed last. Nothing here writes the image.
class RelocView : public TreeView {
    Q_OBJECT
public:
    explicit RelocView(QWidget* parent = nullptr);
    ~RelocView() override;

    void setCompanionView(QWidget* entryView);

    void clearData() override;
    void rebuild() override;
    FieldRowList* buildRows() override;

public slots:
    void showLabel(QModelIndex index) override;
    void slotCopy() override;
    void slotCopyreloc();
    void slotCopyrelocData(bool checked);
    void slotMenuRight(QPoint pos);

private:
    void releaseBlocks();
    QStandardItemModel* buildEntryModel(const RelocBlock& record);

    QList<RelocBlock*>* blockList = nullptr;
    QStandardItemModel* blockModel = nullptr;
    QStandardItemModel* entryModel = nullptr;
    QWidget* entryView = nullptr;
    int entryCount = 0; // entries in entryModel
};
