#pragma once

#include <QDialog>

namespace Ui {
class DialogAbout;
}

// The about box: version, release date, credit and the project's page.
class DialogAbout : public QDialog {
    Q_OBJECT
public:
    explicit DialogAbout(QWidget* parent = nullptr);
    ~DialogAbout() override;

private:
    Ui::DialogAbout* ui = nullptr;
};
