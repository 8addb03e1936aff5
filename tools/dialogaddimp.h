#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class PeImage;
class QDragEnterEvent;
class QDropEvent;

namespace Ui {
class DialogAddImp;
}

// Adds one imported DLL with a list of its functions to the opened image. A
// DLL dropped on the dialog is read as an image of its own, which lists its
// exports in the drop-down and tells exported names from ordinal texts.
class DialogAddImp : public QDialog {
    Q_OBJECT
public:
    DialogAddImp(QWidget* parent, PeImage* image);
    ~DialogAddImp() override;

private slots:
    void on_tool_addFun_clicked();
    void on_tool_dedlFun_clicked();
    void on_btn_confirm_clicked();
    void on_btn_cancel_clicked();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void listExports();

    Ui::DialogAddImp* ui = nullptr;
    QString dllPath;
    std::unique_ptr<PeImage> dllImage;
    PeImage* image = nullptr;
};
