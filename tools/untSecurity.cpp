#include "untSecurity.h"

#include "untFormLayout.h"

#include "untTables.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfrmSecurity::TfrmSecurity(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSecurity"));
    setWindowTitle(QStringLiteral("Security"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setProperty("helpContext", 16);
    setFixedSize(233, 80);

    lblPassword = new QLabel(QStringLiteral("Enter Password"), this);
    lblPassword->setObjectName(QStringLiteral("lblPassword"));
    lblPassword->setGeometry(8, 8, 217, 16);
    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->setGeometry(8, 24, 217, 22);
    lblPassword->setBuddy(txtPassword);

    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnOK->setGeometry(70, 52, 75, 24);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(true);
    EnterPressesFocusedButton(this);
    btnCancel->setGeometry(150, 52, 75, 24);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

void TfrmSecurity::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    CentreOnScreen(this);
    txtPassword->setFocus();
}

void TfrmSecurity::btnOKClick()
{
    // Copied before the field is cleared, or the text would be lost.
    EnteredPassword = txtPassword->text().toStdString();
    txtPassword->clear();
    accept();
}

void TfrmSecurity::btnCancelClick()
{
    EnteredPassword.clear();
    txtPassword->clear();
    // The base method is named outright: a plain reject() would reach the override below, which
    // calls this method again without end.
    QDialog::reject();
}

// Escape and the close box cancel.
void TfrmSecurity::reject()
{
    btnCancelClick();
}
