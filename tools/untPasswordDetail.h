#pragma once
// "View": one password keeper entry shown whole, the password in plain text, whatever the
// list masks. Nothing typed into it is taken, and nothing in it is stored.
#include <QDialog>

class QGroupBox;
class QLineEdit;
class QPushButton;

class TfrmPasswordDetail : public QDialog {
    Q_OBJECT
public:
    // slot: the entry's slot in PasswordEntries (the selected row's Record_Number).
    explicit TfrmPasswordDetail(int slot, QWidget* parent = nullptr);

    void cmdOKClick();

    QGroupBox* groupGeneral = nullptr;
    QLineEdit* txtCompany = nullptr;
    QLineEdit* txtUserName = nullptr;
    QLineEdit* txtPassword = nullptr;
    QLineEdit* txtComments = nullptr;
    QPushButton* cmdOK = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    int slot_;
    bool shown_ = false;
};
