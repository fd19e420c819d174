#include "untInsertPOP3.h"

#include "untCp1252Edit.h"
#include "untFormLayout.h"

#include "untTables.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmInsertPOP3::TfrmInsertPOP3(QWidget* parent) : QDialog(parent)
{
    FormCreate();
}

void TfrmInsertPOP3::FormCreate()
{
    SetDialogFrame(this, "frmInsertPOP3", 19);
    setWindowTitle(QString::fromStdString(DialogCaption));

    auto* group = new QGroupBox(QStringLiteral("General Details"), this);
    group->setObjectName(QStringLiteral("groupGeneralDetails"));
    auto* grid = new QGridLayout(group);
    auto field = [&](const char* name, const char* caption, int row) {
        auto* label = new QLabel(QString::fromUtf8(caption), group);
        auto* edit = new QLineEdit(group);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setMinimumWidth(220);
        // The account is stored and sent in Windows-1252.
        AcceptOnlyCp1252(edit);
        label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        return edit;
    };
    txtServer = field("txtServer", "Server", 0);
    txtUsername = field("txtUsername", "User Name", 1);
    txtPassword = field("txtPassword", "Password", 2);
    txtPassword->setEchoMode(QLineEdit::Password);
    chkIncludeInStartupCheck = new QCheckBox(QStringLiteral("Include In Startup Check"), group);
    chkIncludeInStartupCheck->setObjectName(QStringLiteral("chkIncludeInStartupCheck"));
    grid->addWidget(chkIncludeInStartupCheck, 3, 1);

    QHBoxLayout* buttons = NewOKCancelRow(this, cmdOK, cmdCancel);
    StackEntryDialog(this, {group}, buttons);

    txtServer->setText(QString::fromStdString(POP3Entry.Server));
    txtUsername->setText(QString::fromStdString(POP3Entry.User_Name));
    txtPassword->setText(QString::fromStdString(POP3Entry.Password));
    chkIncludeInStartupCheck->setChecked(POP3Entry.Include_In_Startup_Check);
    cmdOK->setEnabled(!InsertMode);

    for (QLineEdit* edit : {txtServer, txtUsername, txtPassword})
        connect(edit, &QLineEdit::textChanged, this, [this] { ValidatePOP3Input(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOKClick(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancelClick(); });
}

void TfrmInsertPOP3::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    CentreOnScreen(this);
}

void TfrmInsertPOP3::ValidatePOP3Input()
{
    cmdOK->setEnabled(!txtServer->text().isEmpty() && !txtUsername->text().isEmpty() &&
                      !txtPassword->text().isEmpty());
}

void TfrmInsertPOP3::cmdOKClick()
{
    // Enter in an edit presses the default button even while it is disabled.
    if (!cmdOK->isEnabled())
        return;
    POP3Entry.Server = txtServer->text().toStdString();
    POP3Entry.User_Name = txtUsername->text().toStdString();
    POP3Entry.Password = txtPassword->text().toStdString();
    POP3Entry.Include_In_Startup_Check = chkIncludeInStartupCheck->isChecked();
    if (InsertMode) {
        const int slot = FindFreePOP3Slot();
        if (slot != 0)
            POP3Entries[slot] = POP3Entry;
    }
    accept();
}

void TfrmInsertPOP3::cmdCancelClick()
{
    reject();
}
