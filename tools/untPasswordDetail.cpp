/*
 * Builds a dialog of read-only fields and fills it from one slot of PasswordEntries. The
 * constructor only lays out the controls; the first showEvent centres the window and calls
 * FormShow, which copies the entry into the fields. The table itself is not changed.
 */
#include "untPasswordDetail.h"

#include "untInsertPasswordKeeper.h"
#include "untTables.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

TfrmPasswordDetail::TfrmPasswordDetail(int slot, QWidget* parent) : QDialog(parent), slot_(slot)
{
    setObjectName(QStringLiteral("frmPasswordDetail"));
    setWindowTitle(QStringLiteral("View"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setProperty("helpContext", 16);

    groupGeneral = PasswordFieldsGroup(this, txtCompany, txtUserName, txtPassword, txtComments);
    // Read-only edits discard every typed character but still let the user select and copy.
    for (QLineEdit* edit : {txtCompany, txtUserName, txtPassword, txtComments})
        edit->setReadOnly(true);

    // OK answers both Enter and Escape.
    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOKClick(); });

    auto* grid = new QGridLayout(this);
    grid->addWidget(groupGeneral, 0, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->addWidget(cmdOK, 1, 1);
    // The dialog follows the size its contents ask for and cannot be resized by the user.
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

void TfrmPasswordDetail::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A later show event, as after minimising, must not move the window again.
    if (shown_)
        return;
    shown_ = true;
    CentreOnScreen(this);
    FormShow();
}

void TfrmPasswordDetail::FormShow()
{
    // Slots count from 1. Any other number, such as the 0 of a text that is no number, leaves the
    // fields empty.
    if (slot_ < 1 || slot_ > typPasswordTable::Capacity)
        return;
    const typPasswordKeeperInformation& entry = PasswordEntries[slot_];
    txtCompany->setText(QString::fromStdString(entry.Company));
    txtUserName->setText(QString::fromStdString(entry.UserName));
    txtPassword->setText(QString::fromStdString(entry.Password));
    txtComments->setText(QString::fromStdString(entry.Comments));
}

void TfrmPasswordDetail::cmdOKClick()
{
    accept();
}
