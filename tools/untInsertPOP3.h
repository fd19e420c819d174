#pragma once
// The entry dialog of the POP3 account list: server, user name, password and whether the
// account takes part in the mail check made at each connection. It works on the hand-over
// globals DialogCaption, InsertMode and the transfer record POP3Entry.
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

class TfrmInsertPOP3 : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInsertPOP3(QWidget* parent = nullptr);

    // txtServerKeyUp, txtUsernameKeyUp and txtPasswordKeyUp.
    void ValidatePOP3Input();
    void cmdOKClick();
    void cmdCancelClick();

    QLineEdit* txtServer = nullptr;
    QLineEdit* txtUsername = nullptr;
    QLineEdit* txtPassword = nullptr;
    QCheckBox* chkIncludeInStartupCheck = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
};
