/*
 * Builds the dialog that edits one finger or ping entry through the global ToolEntry. The
 * constructor reads DialogCaption, ToolName, InsertMode and ToolEntry, so they must be set before
 * the dialog is created. OK writes ToolEntry and, in insert mode, stores it in the table that
 * ToolName selects; otherwise the caller puts the record back into its slot.
 */
#include "untInsertToolDefault.h"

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

namespace {

// The comparison is exact, and every name other than "Finger" selects the ping table.
typToolTable& ListOf(const std::string& toolName)
{
    return toolName == "Finger" ? FingerEntries : PingEntries;
}

} // namespace

TfrmInsertToolDefault::TfrmInsertToolDefault(QWidget* parent) : QDialog(parent)
{
    FormCreate();
}

void TfrmInsertToolDefault::FormCreate()
{
    SetDialogFrame(this, "frmInsertToolDefault", 8);
    setWindowTitle(QString::fromStdString(DialogCaption));

    auto* group = new QGroupBox(QStringLiteral("General Details"), this);
    group->setObjectName(QStringLiteral("groupGeneralDetails"));
    lblHostIPAddress = new QLabel(
        ToolName == "Finger" ? QStringLiteral("Address") : QStringLiteral("Host / IP Address"), group);
    lblHostIPAddress->setObjectName(QStringLiteral("lblHostIPAddress"));
    txtHost = new QLineEdit(group);
    txtHost->setObjectName(QStringLiteral("txtHost"));
    txtHost->setMinimumWidth(260);
    lblHostIPAddress->setBuddy(txtHost);
    auto* lblDescription = new QLabel(QStringLiteral("Description"), group);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    txtDescription = new QLineEdit(group);
    txtDescription->setObjectName(QStringLiteral("txtDescription"));
    lblDescription->setBuddy(txtDescription);
    chkDefault = new QCheckBox(QStringLiteral("Default"), group);
    chkDefault->setObjectName(QStringLiteral("chkDefault"));

    auto* grid = new QGridLayout(group);
    grid->addWidget(lblHostIPAddress, 0, 0);
    grid->addWidget(txtHost, 0, 1);
    grid->addWidget(lblDescription, 1, 0);
    grid->addWidget(txtDescription, 1, 1);
    grid->addWidget(chkDefault, 2, 1);

    // Creates both buttons through the reference arguments, so it must come before anything that
    // uses cmdOK or cmdCancel.
    QHBoxLayout* buttons = NewOKCancelRow(this, cmdOK, cmdCancel);
    StackEntryDialog(this, {group}, buttons);

    txtHost->setText(QString::fromStdString(ToolEntry.Host));
    txtDescription->setText(QString::fromStdString(ToolEntry.Description));
    chkDefault->setChecked(ToolEntry.DefaultItem);
    // An insert starts with OK disabled until a host is typed. The signal is connected only
    // afterwards, so filling the edits above does not switch the button.
    cmdOK->setEnabled(!InsertMode);

    // Any change of the text counts, a paste by mouse as well as a key.
    connect(txtHost, &QLineEdit::textChanged, this, [this] { txtHostKeyUp(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOKClick(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancelClick(); });
}

void TfrmInsertToolDefault::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    CentreOnScreen(this);
}

// Looks only at emptiness; a text of blanks counts as a host.
void TfrmInsertToolDefault::txtHostKeyUp()
{
    cmdOK->setEnabled(!txtHost->text().isEmpty());
}

void TfrmInsertToolDefault::cmdOKClick()
{
    // Enter in an edit presses the default button even while it is disabled.
    if (!cmdOK->isEnabled())
        return;
    ToolEntry.Host = txtHost->text().toStdString();
    ToolEntry.Description = txtDescription->text().toStdString();
    ToolEntry.DefaultItem = chkDefault->isChecked();
    if (InsertMode) {
        typToolTable& list = ListOf(ToolName);
        const int slot = FindFreeSlot(list);
        if (slot != 0) {
            // Keeps one default for a list: if slot 1 has the mark and a new default entry goes to
            // slot 3, slot 1 loses it first. This happens only once a slot is found, so a full
            // table keeps its default.
            if (ToolEntry.DefaultItem)
                for (auto& entry : list)
                    entry.DefaultItem = false;
            list[slot] = ToolEntry;
        }
    }
    accept();
}

// Leaves ToolEntry untouched, so a caller that writes it back after Cancel stores the same record
// again.
void TfrmInsertToolDefault::cmdCancelClick()
{
    reject();
}
