#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class PeImage;
struct ImportEntry;
class QDragEnterEvent;
class QDropEvent;

namespace Ui {
class DialogAddImp;
}

// Adds one imported DLL with a list of its functions to the opened image. A
// DLL dropped on the dialog is read as an image of its own, which lists its
// exports in the drop-down and tells exported names from ordinal texts. The
// texts typed here become names or ordinals here; the image takes them typed.
// With "检查导入函数是否存在" ticked and a DLL dropped, every function must be
// one that DLL exports. A refused addition says why under the buttons, and the
// dialog stays.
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

public:
    // How a listed text is imported: a hexadecimal number other than 0 is an
    // ordinal (16 bits at most in PE32+) unless the dropped DLL exports a
    // function of that very name ("Add", "Beef"); anything else is a name, in
    // the local 8-bit encoding.
    static QVector<ImportEntry> importEntries(const QStringList& texts, const QStringList& exportedNames, bool pe32);

private:
    void listExports();
    // The text of the first entry the dropped DLL does not export, or null.
    QString firstNotExported(const QStringList& texts, const QVector<ImportEntry>& entries) const;

    Ui::DialogAddImp* ui = nullptr;
    QString dllPath;
    std::unique_ptr<PeImage> dllImage;
    PeImage* image = nullptr;
};
