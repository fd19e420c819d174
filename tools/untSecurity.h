#pragma once
// The master password prompt "Security" of the tools window's "Password Database" section.
// OK leaves the typed text in EnteredPassword, Cancel (or Escape, or the close box) leaves it
// empty. The caller creates it, shows it modally and frees it.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TfrmSecurity : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSecurity(QWidget* parent = nullptr);

    void btnOKClick();
    void btnCancelClick();

    QLabel* lblPassword = nullptr;
    QLineEdit* txtPassword = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;
};
