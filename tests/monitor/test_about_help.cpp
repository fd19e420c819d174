// The About box, its hyperlink, the help guide and the tray icon's hint.
#include "KlomTestEnv.h"
#include "untHelp.h"
#include "untHyperlinkLabel.h"
#include "untMainLink.h"
#include "untSplash.h"
#include "untTrayIcon.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <regex>

namespace {

// Stands in for the desktop's shell: targets are noted in order and nothing is really opened. The
// second argument is ignored.
struct RecordingShell : klom::platform::IShell {
    std::vector<std::string> opened;
    int open(const std::string& target, const std::string&) override
    {
        opened.push_back(target);
        return 42;
    }
};

// Keeps both the latest state of each switch and the order of the calls, so that a repeated call
// shows up even when it changes nothing.
struct RecordingLink : IMainWindowLink {
    bool autoHide = true, items = true;
    std::vector<std::string> calls;
    bool Connected() const override { return false; }
    void ShowDigitalDisplay() override {}
    void SetAutoHideEnabled(bool on) override
    {
        autoHide = on;
        calls.push_back(on ? "autohide on" : "autohide off");
    }
    void SetWindowMenuItemsEnabled(bool on) override
    {
        items = on;
        calls.push_back(on ? "items on" : "items off");
    }
};

class AboutAndHelp : public klom::test::KlomTest {
protected:
    void SetUp() override
    {
        klom::platform::services().shell = &shell;
        MainWindowLink = &link;
    }
    void TearDown() override
    {
        // The link is a member of this fixture and dies with it, so the global pointer is cleared
        // before the rest of the tear-down.
        MainWindowLink = nullptr;
        KlomTest::TearDown();
    }
    RecordingShell shell;
    RecordingLink link;
};

TEST_F(AboutAndHelp, AboutBoxPausesTheMainWindowWhileOpen)
{
    {
        // Constructing the box is enough to pause the main window; it need not be shown. The inner
        // block makes the destructor run before the list of calls is compared.
        TfrmSplash splash;
        EXPECT_FALSE(link.autoHide);
        EXPECT_FALSE(link.items);
        EXPECT_EQ(splash.windowTitle(), "About");
        EXPECT_EQ(splash.txtVersion->text(), "Version 0.62 (BETA)");
        // exec blocks, so the click is queued beforehand and fires once the dialog's own event
        // loop runs.
        QTimer::singleShot(0, [&] { QTest::mouseClick(splash.btnOK, Qt::LeftButton); });
        EXPECT_EQ(splash.exec(), QDialog::Accepted);
        EXPECT_TRUE(link.autoHide);
        EXPECT_TRUE(link.items);
    }
    // Closing and freeing give the items back once.
    EXPECT_EQ(link.calls, (std::vector<std::string>{"autohide off", "items off", "autohide on", "items on"}));
}

TEST_F(AboutAndHelp, MakerLinkOpensTheWebSite)
{
    TfrmSplash splash;
    ASSERT_NE(splash.lblMaker, nullptr);
    EXPECT_EQ(splash.lblMaker->text(), "Tessivane");
    EXPECT_TRUE(splash.lblMaker->font().underline());
    splash.show();
    QTest::mouseClick(splash.lblMaker, Qt::LeftButton);
    ASSERT_EQ(shell.opened.size(), 1u);
    EXPECT_EQ(shell.opened[0], splash.lblMaker->address());
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(shell.opened[0].rfind("http", 0), 0u);
}

TEST_F(AboutAndHelp, HelpOpensTheGuideAtTheContext)
{
    ShowHelpContents();
    ASSERT_EQ(shell.opened.size(), 1u);
    EXPECT_EQ(shell.opened[0], env.programFolder() + "help/index.html");
    const std::string guide = klom::test::KlomTestEnv::readFile(shell.opened[0]);
    EXPECT_NE(guide.find("<h1 id=\"contents\">"), std::string::npos);

    // A context opens a small page of its own, which forwards to the anchor in the guide. The
    // closing quote in the search text below ensures that context 7 is not confused with one such
    // as 70.
    ShowHelpContext(7);
    ASSERT_EQ(shell.opened.size(), 2u);
    EXPECT_EQ(shell.opened[1], env.programFolder() + "help/context-7.html");
    const std::string page = klom::test::KlomTestEnv::readFile(shell.opened[1]);
    EXPECT_NE(page.find("url=index.html#context-7\""), std::string::npos);
}

TEST_F(AboutAndHelp, GuideHasAnAnchorForEveryHelpContext)
{
    // The pages must be installed before the guide can be read from the help folder.
    ASSERT_TRUE(InstallHelpPages());
    const std::string guide = klom::test::KlomTestEnv::readFile(HelpFolder() + "index.html");
    // The contexts that the program's windows, pages and groups name.
    for (int context : {1,  7,  8,  9,  10, 11, 12, 13, 14, 16, 19, 20, 21, 22, 23, 24, 25,
                        26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 50, 52})
        EXPECT_NE(guide.find("id=\"context-" + std::to_string(context) + "\""), std::string::npos) << context;
    // Every link inside the guide leads to an anchor it has.
    const std::regex link("href=\"#([^\"]+)\"");
    // Only links within the page match, and the captured group is the part after the #. Comparing
    // with both quotes keeps context-1 from being satisfied by context-10.
    for (auto it = std::sregex_iterator(guide.begin(), guide.end(), link); it != std::sregex_iterator(); ++it)
        EXPECT_NE(guide.find("id=\"" + (*it)[1].str() + "\""), std::string::npos) << (*it)[1].str();
}

TEST(TrayIcon, HintIsCutTo63Characters)
{
    TTrayIcon tray;
    // The text has 20 characters before the x's, then 60 of them and a bracket, 81 in all. The cut
    // at 63 keeps 43 x's and loses the bracket.
    const QString hint = "KLOM - [Connected - " + QString(60, 'x') + "]";
    tray.setHint(hint);
    EXPECT_EQ(tray.hint(), hint.left(63));
    EXPECT_EQ(tray.hint().size(), 63);
}

} // namespace

namespace {

// F1 opens the help of the nearest widget with a help context, from the focused one up.
TEST_F(AboutAndHelp, F1OpensTheHelpOfTheNearestWidgetWithAContext)
{
    InstallHelpKey(qApp);
    QWidget window;
    // The contexts are nested: the page with 20 lies inside the window with 9, so a field on the
    // page finds 20 first, while one directly on the window finds 9. The bare window has none at
    // all.
    window.setProperty("helpContext", 9);
    auto* page = new QWidget(&window);
    page->setProperty("helpContext", 20);
    auto* onPage = new QLineEdit(page);
    auto* outside = new QLineEdit(&window);
    QWidget bare;
    auto* plain = new QLineEdit(&bare);

    // Four key presses give two pages: the field without any context opens nothing, and Shift+F1
    // does not count as the help key.
    QTest::keyClick(onPage, Qt::Key_F1);
    QTest::keyClick(outside, Qt::Key_F1);
    QTest::keyClick(plain, Qt::Key_F1);
    QTest::keyClick(onPage, Qt::Key_F1, Qt::ShiftModifier);
    ASSERT_EQ(shell.opened.size(), 2u);
    EXPECT_NE(shell.opened[0].find("context-20.html"), std::string::npos);
    EXPECT_NE(shell.opened[1].find("context-9.html"), std::string::npos);
}

} // namespace
