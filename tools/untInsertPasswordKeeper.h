#pragma once
// The entry dialog of the password keeper: company, user name, password and comments of one
// entry, handed over in PasswordEntry with DialogCaption and InsertMode. In insert mode OK
// stores the entry in the first free slot of PasswordEntries; in properties mode the caller
// copies PasswordEntry back. OK is refused while Company is empty (an entry without a company
// would occupy no slot), and the edits take only characters that the file can hold.
#include "untFormLayout.h"

#include <QDialog>

class QGroupBox;
class QLineEdit;
class QPushButton;

class TfrmInsertPasswordKeeper : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInsertPasswordKeeper(QWidget* parent = nullptr);

    void cmdOKClick();
    void cmdCancelClick();

    QGroupBox* groupGeneral = nullptr;
    QLineEdit* txtCompany = nullptr;
    QLineEdit* txtUserName = nullptr;
    QLineEdit* txtPassword = nullptr;
    QLineEdit* txtComments = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
};

class QWidget;
// The four labelled edits of the password dialogs in their group (shared with the detail
// dialog); the edits are named txtCompany, txtUserName, txtPassword and txtComments.
QGroupBox* PasswordFieldsGroup(QWidget* parent, QLineEdit*& company, QLineEdit*& userName,
                               QLineEdit*& password, QLineEdit*& comments);
