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
// exports in the drop-down.
//
// Whether a function is imported by name or by ordinal is written in its
// text, never guessed from it ("Add" and "Beef" are names): "#" and a
// hexadecimal number is an ordinal (as qvpe's --ordinal takes it, "0x"
// allowed), "##" starts a name that itself begins with "#", and any other
// text is a name. The list shows every ordinal as "#1f"; an ordinal that is
// no number or lies outside 1..ffff is refused when "+" is pressed. With
// "检查导入函数是否存在" ticked and a DLL dropped, every name must be one of
// its exported names and every ordinal one of its ordinals. A refused
// addition says why under the buttons, and the dialog stays.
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
    struct ListedFunction;
    static ListedFunction readFunction(const QString& text);
    void listExports();

    Ui::DialogAddImp* ui = nullptr;
    QString dllPath;
    std::unique_ptr<PeImage> dllImage;
    PeImage* image = nullptr;
};
