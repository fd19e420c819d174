#include "untInsertApplication.h"

#include "untEntryControls.h"

#include "untServices.h"
#include "untTables.h"

#include "platform/Services.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <sys/stat.h>

TfrmInsertApplication::TfrmInsertApplication(QWidget* parent) : QDialog(parent)
{
    SetDialogFrame(this, "frmInsertApplication", 13);

    auto* general = Named(new QGroupBox(QStringLiteral("General Details"), this), "groupGeneralDetails");
    auto* grid = new QGridLayout(general);
    txtLocation = Named(new QLineEdit(general), "txtLocation");
    txtLocation->setEnabled(false);
    txtLocation->setMinimumWidth(260);
    cmdLocation = Named(new QPushButton(QStringLiteral("..."), general), "cmdLocation");
    cmdLocation->setAutoDefault(true);
    cmdLocation->setFixedWidth(28);
    txtWorkingDirectory = Named(new QLineEdit(general), "txtWorkingDirectory");
    txtWorkingDirectory->setEnabled(false);
    txtParameters = Named(new QLineEdit(general), "txtParameters");
    grid->addWidget(new QLabel(QStringLiteral("Location"), general), 0, 0);
    grid->addWidget(txtLocation, 0, 1);
    grid->addWidget(cmdLocation, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Working Directory"), general), 1, 0);
    grid->addWidget(txtWorkingDirectory, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Parameters"), general), 2, 0);
    grid->addWidget(txtParameters, 2, 1, 1, 2);
    connect(cmdLocation, &QPushButton::clicked, this, [this] { cmdLocationClick(); });

    auto* options = Named(new QGroupBox(QStringLiteral("Options"), this), "groupOptions");
    auto* optionsGrid = new QGridLayout(options);
    cboWindowState = Named(new QComboBox(options), "cboWindowState");
    cboExecute = Named(new QComboBox(options), "cboExecute");
    cboClose = Named(new QComboBox(options), "cboClose");
    AddItems(cboWindowState, WindowStateItems);
    AddItems(cboExecute, ExecuteItems);
    AddItems(cboClose, CloseItems);
    optionsGrid->addWidget(new QLabel(QStringLiteral("Window State"), options), 0, 0);
    optionsGrid->addWidget(cboWindowState, 0, 1);
    optionsGrid->addWidget(new QLabel(QStringLiteral("Execute"), options), 1, 0);
    optionsGrid->addWidget(cboExecute, 1, 1);
    optionsGrid->addWidget(new QLabel(QStringLiteral("Close"), options), 2, 0);
    optionsGrid->addWidget(cboClose, 2, 1);
    optionsGrid->setColumnStretch(1, 1);

    QHBoxLayout* buttons = NewOKCancelRow(this, cmdOK, cmdCancel);
    cmdOK->setEnabled(false);
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOKClick(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancelClick(); });

    StackEntryDialog(this, {general, options}, buttons);

    FormCreate();
}

void TfrmInsertApplication::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    CentreOnScreen(this);
}

void TfrmInsertApplication::FormCreate()
{
    setWindowTitle(Q(DialogCaption));
    txtLocation->setText(Q(ApplicationEntry.Filename));
    txtWorkingDirectory->setText(Q(ApplicationEntry.Working_Directory));
    txtParameters->setText(Q(ApplicationEntry.Parameters));
    SetItemIndex(cboExecute, ApplicationEntry.Execute);
    SetItemIndex(cboClose, ApplicationEntry.Close);
    SetItemIndex(cboWindowState, ApplicationEntry.Window_State);
    // The constructor does not return until this chooser is closed. If it is cancelled, the dialog
    // still opens, with OK disabled.
    if (InsertMode)
        cmdLocationClick(); // before the dialog itself is shown
    else
        cmdOK->setEnabled(true);
}

// "/usr/bin/app" gives "/usr/bin", "/app" gives "/", and a name without a slash gives an empty
// string.
std::string TfrmInsertApplication::FolderOf(const std::string& file)
{
    const auto slash = file.find_last_of('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? std::string("/") : file.substr(0, slash);
}

// stat follows symbolic links, so a link to a program counts as one. Folders usually carry execute
// bits too, which is why the regular-file test is needed. One execute bit of the owner, group or
// others is enough, and a file that cannot be examined is refused.
bool TfrmInsertApplication::IsProgramFile(const std::string& file)
{
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH));
}

void TfrmInsertApplication::cmdLocationClick()
{
    // The chooser starts in the folder of the current program, if there is one.
    const std::string start =
        txtLocation->text().isEmpty() ? std::string() : FolderOf(S(txtLocation->text()));
    const auto chosen =
        klom::platform::services().dialogs->openFileName("Insert Application", "Executable files (*)", start);
    // Cancelling keeps the earlier program and the state of OK.
    if (!chosen)
        return;
    // An absolute path always has a slash for FolderOf to find, and it does not depend on the
    // current directory.
    const std::string file = S(QFileInfo(Q(*chosen)).absoluteFilePath());
    // The chooser cannot sort programs from other files by their execute bit; a pick that
    // could never be started is refused here.
    if (!IsProgramFile(file)) {
        Warn("The selected file is not a program that can be started:" + std::string(ParagraphBreak) + file);
        return;
    }
    txtLocation->setText(Q(file));
    // Each accepted pick replaces the working directory as well, even one that came from the
    // stored entry.
    txtWorkingDirectory->setText(Q(FolderOf(file)));
    cmdOK->setEnabled(true);
}

void TfrmInsertApplication::cmdOKClick()
{
    ApplicationEntry.Filename = S(txtLocation->text());
    ApplicationEntry.Working_Directory = S(txtWorkingDirectory->text());
    ApplicationEntry.Parameters = S(txtParameters->text());
    // ItemValue rather than currentIndex, so that a number outside the list is written back as it
    // was.
    ApplicationEntry.Window_State = ItemValue(cboWindowState);
    ApplicationEntry.Execute = ItemValue(cboExecute);
    ApplicationEntry.Close = ItemValue(cboClose);
    // Only a new entry is copied into the table here, and only to a slot above 0. For an existing
    // entry just ApplicationEntry changes.
    if (InsertMode && !ApplicationEntry.Filename.empty()) {
        const int slot = FindFreeApplicationSlot();
        if (slot > 0)
            ApplicationEntries[slot] = ApplicationEntry;
    }
    accept();
}

void TfrmInsertApplication::cmdCancelClick()
{
    reject();
}
