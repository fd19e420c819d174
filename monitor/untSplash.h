#pragma once
// TfrmSplash: the About box. While it is open the main window's auto-hide timer and its
// About, Options, Logs and Tools menu items are off.
#include <QDialog>

class QLabel;
class QPushButton;
class THyperlinkLabel;

class TfrmSplash : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSplash(QWidget* parent = nullptr);
    ~TfrmSplash() override;

    QLabel* txtVersion = nullptr;
    THyperlinkLabel* lblMaker = nullptr;
    QPushButton* btnOK = nullptr;

protected:

private:
    void btnOKClick();
    void FormClose();
    bool closed_ = false;
};

extern TfrmSplash* frmSplash;
