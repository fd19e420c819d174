// The Applications page: the list with its icons, the application dialog with its chooser,
// removal (with the processes started for the applications) and the writer.
#include "ListsFixture.h"
#include "untInsertApplication.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <gmock/gmock.h>

using klom::platform::MessageKind;
using ::testing::ElementsAre;

namespace {

// The working folder is derived from the file, so App("/opt/app1") carries "/opt", which the
// writer test reads back. The defaults give window state 0 and 1 for both execute and close, with
// no parameters.
typApplicationInformation App(const std::string& file, int state = 0, int execute = 1, int close = 1)
{
    return {file, std::filesystem::path(file).parent_path().string(), "", state, execute, close};
}

class ApplicationsTest : public ListsTest {
protected:
    // A file in the temporary folder, a program when executable is set.
    std::string MakeFile(const std::string& name, bool executable)
    {
        const auto path = env.root / "home" / name;
        klom::test::KlomTestEnv::writeFile(path, "#!/bin/sh\n");
        // Both kinds of file have the same content, so the mode alone tells them apart. It is set
        // explicitly because writing a file does not make it executable.
        std::filesystem::permissions(path, executable ? std::filesystem::perms(0755)
                                                      : std::filesystem::perms(0644));
        return path.string();
    }
};

} // namespace

TEST_F(ApplicationsTest, InsertOpensTheChooserAtOnceAndStoresOnlyAProgram)
{
    const std::string program = MakeFile("App", true);
    const std::string text = MakeFile("notes.txt", false);
    lists->FillLists();
    // An empty answer stands for a cancelled chooser. The dialog must still open after it, with no
    // location and with OK disabled.
    env.dialogs.expectOpenFile(std::nullopt); // the chooser comes first, before the dialog
    WhenModal<TfrmInsertApplication>([&](TfrmInsertApplication& d) {
        EXPECT_EQ(d.windowTitle(), "Insert Application");
        EXPECT_TRUE(d.txtLocation->text().isEmpty());
        EXPECT_FALSE(d.cmdOK->isEnabled());
        EXPECT_FALSE(d.txtLocation->isEnabled());
        EXPECT_FALSE(d.txtWorkingDirectory->isEnabled());
        // The answer and the warning are queued before the click, because the click runs the
        // chooser to its end: the refused file must leave the location empty and OK disabled.
        env.dialogs.expectOpenFile(text);
        env.dialogs.expectMessage(MessageKind::Warning, "The selected file is not a program");
        QTest::mouseClick(d.cmdLocation, Qt::LeftButton);
        EXPECT_TRUE(d.txtLocation->text().isEmpty());
        EXPECT_FALSE(d.cmdOK->isEnabled());
        env.dialogs.expectOpenFile(program);
        QTest::mouseClick(d.cmdLocation, Qt::LeftButton);
        EXPECT_EQ(d.txtLocation->text().toStdString(), program);
        EXPECT_EQ(d.txtWorkingDirectory->text().toStdString(), (env.root / "home").string());
        EXPECT_TRUE(d.cmdOK->isEnabled());
        d.txtParameters->setText("--quiet now");
        // The record keeps the item indexes, while the list shows their texts: state 3 appears as
        // "Hidden", execute 2 as "When Disconnected" and close 0 as "Disabled".
        d.cboWindowState->setCurrentIndex(3);
        d.cboExecute->setCurrentIndex(2);
        d.cboClose->setCurrentIndex(0);
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    });
    // The steps for the dialog are registered above because the dialog opens, is filled in and
    // closes during this click. The checks below it read a table that has already changed.
    QTest::mouseClick(lists->btnApplicationInsert, Qt::LeftButton);
    const typApplicationInformation& stored = ApplicationEntries[1];
    EXPECT_EQ(stored.Filename, program);
    EXPECT_EQ(stored.Parameters, "--quiet now");
    EXPECT_EQ(stored.Window_State, 3);
    EXPECT_EQ(stored.Execute, 2);
    EXPECT_EQ(stored.Close, 0);
    EXPECT_THAT(Column(lists->lstvApplications, 1), ElementsAre("Hidden"));
    EXPECT_THAT(Column(lists->lstvApplications, 2), ElementsAre("When Disconnected"));
    EXPECT_THAT(Column(lists->lstvApplications, 3), ElementsAre("Disabled"));
}

TEST_F(ApplicationsTest, WorkingDirectoryIsTheProgramsFolder)
{
    EXPECT_EQ(TfrmInsertApplication::FolderOf("/usr/bin/xterm"), "/usr/bin");
    // A program directly under the root is the edge case: cutting at the last slash would leave an
    // empty folder, but the result must be "/".
    EXPECT_EQ(TfrmInsertApplication::FolderOf("/xterm"), "/");
}

TEST_F(ApplicationsTest, CancelledInsertAndPropertiesCancelChangeNothing)
{
    ApplicationEntries[1] = App("/usr/bin/true", 1, 1, 0);
    lists->FillLists();
    env.dialogs.expectOpenFile(std::nullopt);
    WhenModal<TfrmInsertApplication>(
        [](TfrmInsertApplication& d) { QTest::mouseClick(d.cmdCancel, Qt::LeftButton); });
    lists->btnApplicationInsertClick();
    // Slot 1 was taken before the insert. Slot 2 still being the first free one shows that the
    // cancelled dialog stored nothing.
    EXPECT_EQ(FindFreeApplicationSlot(), 2);

    Select(lists->lstvApplications, 0);
    WhenModal<TfrmInsertApplication>([](TfrmInsertApplication& d) {
        EXPECT_TRUE(d.cmdOK->isEnabled());
        EXPECT_EQ(d.cboWindowState->currentText(), "Minimized");
        d.txtParameters->setText("changed");
        QTest::mouseClick(d.cmdCancel, Qt::LeftButton);
    });
    lists->lstvApplicationsDblClick();
    EXPECT_EQ(ApplicationEntries[1].Parameters, "");
    Select(lists->lstvApplications, 0);
    WhenModal<TfrmInsertApplication>([](TfrmInsertApplication& d) {
        d.txtParameters->setText("changed");
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    });
    lists->btnApplicationPropertiesClick();
    EXPECT_EQ(ApplicationEntries[1].Parameters, "changed");
}

TEST_F(ApplicationsTest, RemovingTheFirstOfThreeThenOkStoresTwo)
{
    for (int i = 1; i <= 3; ++i)
        ApplicationEntries[i] = App("/opt/app" + std::to_string(i));
    // All three are saved first, so that Application3 is really on file. Without that, the check
    // below that the section is gone would prove nothing.
    lists->SaveApplications();
    ASSERT_TRUE(SectionStored("Application3"));
    lists->FillLists();
    Select(lists->lstvApplications, 0);
    KeyUp(lists->lstvApplications, Qt::Key_Delete);
    EXPECT_THAT(Column(lists->lstvApplications, 0), ElementsAre("/opt/app2", "/opt/app3"));
    lists->SaveLists();
    EXPECT_EQ(Stored("", "Number_Of_Applications"), "2");
    // Removal closes the gap: app2 moves from slot 2 to slot 1 and app3 from 3 to 2. The count
    // falls to 2, and the section left over from the longer list must go, too.
    EXPECT_EQ(Stored("Application1", "Filename"), "/opt/app2");
    EXPECT_EQ(Stored("Application2", "Filename"), "/opt/app3");
    EXPECT_EQ(Stored("Application2", "Working_Directory"), "/opt");
    EXPECT_EQ(Stored("Application2", "Execute"), "1");
    EXPECT_FALSE(SectionStored("Application3"));

    // An emptied table still stores its count, as 0, and must clear away the last sections.
    ClearApplicationEntries();
    lists->SaveApplications();
    EXPECT_EQ(Stored("", "Number_Of_Applications"), "0");
    EXPECT_FALSE(SectionStored("Application1"));
}

TEST_F(ApplicationsTest, AMissingProgramShowsTheNoIconImage)
{
    const std::string program = MakeFile("App", true);
    ApplicationEntries[1] = App(program);
    ApplicationEntries[2] = App("/nonexistent/klom-test-program");
    ApplicationEntries[3] = App((env.root / "home").string()); // a folder is no program file
    lists->btnApplicationRefreshClick();
    EXPECT_FALSE(lists->ApplicationRowHasNoIcon(0));
    EXPECT_TRUE(lists->ApplicationRowHasNoIcon(1));
    EXPECT_TRUE(lists->ApplicationRowHasNoIcon(2));
    EXPECT_FALSE(lists->lstvApplications->topLevelItem(0)->icon(0).isNull());
    // The entry stays in the table while its file disappears, so the refresh has to look at the
    // disk again instead of keeping the earlier icon.
    std::filesystem::remove(program);
    lists->btnApplicationRefreshClick();
    EXPECT_TRUE(lists->ApplicationRowHasNoIcon(0));
}

TEST_F(ApplicationsTest, FullListWarnsAndRemoveWithoutSelectionWarns)
{
    for (int i = 1; i <= 10; ++i)
        ApplicationEntries[i] = App("/opt/app" + std::to_string(i));
    lists->FillLists();
    // The messages are expected in the order of the three actions below: the full table first,
    // then the removal and the properties without a selected row.
    env.dialogs.expectMessage(
        MessageKind::Warning,
        "The application section has a maximum capacity of 10 entries.\n\r\n\rTo add another "
        "application entry you will need to remove an existing entry first.");
    env.dialogs.expectMessage(
        MessageKind::Warning,
        "You must select an Application Entry from the list above before it can be removed.");
    env.dialogs.expectMessage(MessageKind::Warning,
                              "You must select an Application Entry from the list above "
                              "before the properties can be displayed.");
    auto guard = NoDialogGuard();
    KeyUp(lists->lstvApplications, Qt::Key_Insert);
    KeyUp(lists->lstvApplications, Qt::Key_Backspace);
    QTest::mouseClick(lists->btnApplicationProperties, Qt::LeftButton);
}

// Each application ends the process started for it: a removal takes the process records along.
TEST_F(ApplicationsTest, ProcessRecordsFollowTheirApplicationsAfterOk)
{
    for (int i = 1; i <= 3; ++i) {
        ApplicationEntries[i] = App("/opt/app" + std::to_string(i));
        // The process numbers are 11, 12 and 13, so a number still names its application after the
        // slots have moved.
        ApplicationProcesses[i] = {10 + i, 100 + i};
    }
    lists->FillLists();
    Select(lists->lstvApplications, 0);
    lists->btnApplicationRemoveClick();
    EXPECT_EQ(ApplicationProcesses[1].pid, 12);
    EXPECT_EQ(ApplicationProcesses[2].pid, 13);
    EXPECT_TRUE(ApplicationProcesses[3].empty());
    // Saving before the window is deleted is what OK amounts to here; the next test leaves it out
    // and gets the old slots back.
    lists->SaveLists();
    delete lists;
    EXPECT_EQ(ApplicationProcesses[1].pid, 12);
    EXPECT_THAT(env.processes.released, ElementsAre(11)); // the removed one's record is let go
}

TEST_F(ApplicationsTest, ProcessRecordsGoBackToTheirSlotsAfterCancel)
{
    for (int i = 1; i <= 3; ++i) {
        ApplicationEntries[i] = App("/opt/app" + std::to_string(i));
        ApplicationProcesses[i] = {10 + i, 100 + i};
    }
    lists->FillLists();
    Select(lists->lstvApplications, 1);
    lists->btnApplicationRemoveClick();
    // While the window is open the records have already moved up, so slot 2 holds the process of
    // app3. Undoing this needs the removed record as well, which is why nothing may be released
    // before OK.
    EXPECT_EQ(ApplicationProcesses[2].pid, 13);
    delete lists; // the window closed without OK: the reload brings app2 back into slot 2
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(ApplicationProcesses[i].pid, 10 + i) << i;
    EXPECT_TRUE(env.processes.released.empty());
}
