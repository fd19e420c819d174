#include "untInsertPasswordKeeper.h"

#include "untCodepage.h"
#include "untCp1252Edit.h"
#include "untFormLayout.h"
#include "untTables.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QLineEdit* Field(QWidget* parent, QGridLayout* grid, int row, const char* caption, const char* name, int room)
{
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(room);
    AcceptOnlyCp1252(edit);
    label->setBuddy(edit);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

} // namespace

// Sets the four references to edits that belong to the group, and so to parent; the caller must
// not delete them.
QGroupBox* PasswordFieldsGroup(QWidget* parent, QLineEdit*& company, QLineEdit*& userName,
                               QLineEdit*& password, QLineEdit*& comments)
{
    auto* group = new QGroupBox(QStringLiteral("General"), parent);
    group->setObjectName(QStringLiteral("groupGeneral"));
    auto* grid = new QGridLayout(group);
    company = Field(group, grid, 0, "Company", "txtCompany", typPasswordKeeperInformation::CompanyRoom);
    userName = Field(group, grid, 1, "User Name", "txtUserName", typPasswordKeeperInformation::UserNameRoom);
    password = Field(group, grid, 2, "Password", "txtPassword", typPasswordKeeperInformation::PasswordRoom);
    comments = Field(group, grid, 3, "Comments", "txtComments", typPasswordKeeperInformation::CommentsRoom);
    grid->setColumnMinimumWidth(1, 260);
    return group;
}

TfrmInsertPasswordKeeper::TfrmInsertPasswordKeeper(QWidget* parent) : QDialog(parent)
{
    FormCreate();
}

void TfrmInsertPasswordKeeper::FormCreate()
{
    setObjectName(QStringLiteral("frmInsertPasswordKeeper"));
    setWindowTitle(QString::fromStdString(DialogCaption));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setProperty("helpContext", 16);

    groupGeneral = PasswordFieldsGroup(this, txtCompany, txtUserName, txtPassword, txtComments);
    txtPassword->setEchoMode(QLineEdit::Password);

    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(true);
    EnterPressesFocusedButton(this);
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOKClick(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancelClick(); });

    auto* grid = new QGridLayout(this);
    grid->addWidget(groupGeneral, 0, 0, 1, 3);
    grid->setColumnStretch(0, 1);
    grid->addWidget(cmdOK, 1, 1);
    grid->addWidget(cmdCancel, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // The texts as they will stand in the file.
    auto fill = [](QLineEdit* edit, const std::string& text, std::size_t room) {
        edit->setText(QString::fromStdString(CutToCp1252Chars(text, room)));
    };
    fill(txtCompany, PasswordEntry.Company, typPasswordKeeperInformation::CompanyRoom);
    fill(txtUserName, PasswordEntry.UserName, typPasswordKeeperInformation::UserNameRoom);
    fill(txtPassword, PasswordEntry.Password, typPasswordKeeperInformation::PasswordRoom);
    fill(txtComments, PasswordEntry.Comments, typPasswordKeeperInformation::CommentsRoom);

    cmdOK->setEnabled(!txtCompany->text().isEmpty());
    connect(txtCompany, &QLineEdit::textChanged, this,
            [this](const QString& text) { cmdOK->setEnabled(!text.isEmpty()); });
}

void TfrmInsertPasswordKeeper::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    CentreOnScreen(this);
}

// Tests the company again, since this public method can run without the button being enabled.
void TfrmInsertPasswordKeeper::cmdOKClick()
{
    if (txtCompany->text().isEmpty())
        return;
    auto take = [](QLineEdit* edit, std::size_t room) {
        return CutToCp1252Chars(edit->text().toStdString(), room);
    };
    PasswordEntry.Company = take(txtCompany, typPasswordKeeperInformation::CompanyRoom);
    PasswordEntry.UserName = take(txtUserName, typPasswordKeeperInformation::UserNameRoom);
    PasswordEntry.Password = take(txtPassword, typPasswordKeeperInformation::PasswordRoom);
    PasswordEntry.Comments = take(txtComments, typPasswordKeeperInformation::CommentsRoom);
    if (InsertMode) {
        // Slots count from 1, so 0 can say that none is free; the table then stays as it is.
        if (const int slot = FindFreePasswordSlot(); slot != 0)
            PasswordEntries[slot] = PasswordEntry;
    }
    accept();
}

// PasswordEntry still holds what the caller put in, as only OK writes to it.
void TfrmInsertPasswordKeeper::cmdCancelClick()
{
    reject();
}
