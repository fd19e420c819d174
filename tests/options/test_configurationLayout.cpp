// The options window's layout: its stored size, what follows the window's edges, the list
// columns' shares, the help context of every window, page and group, and the room every
// caption needs at the least size.
#include "OptionsFixture.h"

#include "untColumns.h"
#include "untHelp.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeView>

#include <filesystem>
#include <gmock/gmock.h>

using options_test::OptionsTest;

// Width and height are judged apart: a value from the least size up to the screen's own is used,
// and any other falls back to the least for that side alone, so 700 by a too great height opens at
// 700 by 450. The expectations of 700 and 500 need a primary screen at least that large.
TEST_F(OptionsTest, StoredSizeWithinTheScreenIsUsedElseTheLeastSize)
{
    const QSize screen = QGuiApplication::primaryScreen()->size();
    // One pixel past the screen is the first size refused, while the screen's exact width, in fits
    // below, is still accepted. These strings must outlive the cases, which keep only the pointers
    // from c_str().
    const std::string wider = std::to_string(screen.width() + 1);
    const std::string taller = std::to_string(screen.height() + 1);
    const std::string fits = std::to_string(screen.width());
    struct Case {
        const char* width;
        const char* height;
        int expectedWidth;
        int expectedHeight;
    };
    // The rows cover absent keys, sizes inside the range, the upper limit itself, one side too
    // large, both too small, and text that is no number or empty.
    const Case cases[] = {
        {nullptr, nullptr, 590, 450}, // the default width 550 is raised to the least width
        {"700", "500", 700, 500},     //
        {fits.c_str(), "460", screen.width(), 460},
        {wider.c_str(), "500", 590, 500},  //
        {"700", taller.c_str(), 700, 450}, //
        {"100", "100", 590, 450},          //
        {"wide", "", 590, 450},            // not numbers: the defaults
    };
    for (const auto& c : cases) {
        std::string text;
        // A null width leaves the text empty, so neither key is stored. The height is not tested
        // on its own, so a row that gives a width must give a height too.
        if (c.width)
            text +=
                std::string("Options_Window_Width=") + c.width + "\nOptions_Window_Height=" + c.height + "\n";
        start(text);
        TfrmConfiguration& w = open();
        // Outer sizes, the window manager's frame included (the offscreen platform's is 2 pixels
        // on each side), as the logs and tools windows keep theirs.
        const QSize frame = w.frameGeometry().size() - w.size();
        // minimumSize() leaves the frame out, so the frame is added before comparing. With 2
        // pixels on each side the frame adds 4 to both measures, and the inner least size has to
        // be 586 by 446 to make 590 by 450.
        EXPECT_EQ(w.minimumSize() + frame, QSize(590, 450)) << "the pages fit the window's least size";
        EXPECT_EQ(w.frameGeometry().size(), QSize(c.expectedWidth, c.expectedHeight))
            << (c.width ? c.width : "none");
    }
}

// The window grows by 100 pixels, first in width and then in height, and the places before and
// after are compared. A control tied to the right or bottom edge moves by the full 100, a
// stretched one gains the full 100, and a centred group moves by half.
TEST_F(OptionsTest, TheFrameFollowsTheEdgesAndOtherPagesStayCentred)
{
    start("Options_Window_Width=635\nOptions_Window_Height=538\n");
    TfrmConfiguration& w = open();
    struct Place {
        QWidget* widget;
        QRect rect;
    };
    // Places are mapped into the window's own coordinates because the controls sit in different
    // parents; their plain positions would not be comparable. The order of the list is what the
    // indexes below rely on: 0 OK, 1 Cancel, 2 status bar, 3 page control, 4 section list, 5 to 8
    // the groups. A new control belongs at the end, with the loop's limit raised.
    auto places = [&w] {
        std::vector<Place> out;
        for (QWidget* widget : std::initializer_list<QWidget*>{
                 w.btnOK, w.btnCancel, w.statusBar, w.pageConfiguration, w.listvSections,
                 w.groupDigitalDisplay, w.radioIntelligentDisplay, w.groupShow, w.groupDisplayMiscellaneous})
            out.push_back({widget, QRect(widget->mapTo(&w, QPoint(0, 0)), widget->size())});
        return out;
    };
    const auto before = places();
    EXPECT_LT(before[0].rect.right(), before[1].rect.left()) << "OK stands left of Cancel";
    w.resize(w.size() + QSize(100, 0));
    // Qt may put off the layout work that follows a resize, so pending events are run before the
    // places are read again.
    QApplication::processEvents();
    const auto after = places();
    auto moved = [&](int i) { return after[i].rect.left() - before[i].rect.left(); };
    auto widened = [&](int i) { return after[i].rect.width() - before[i].rect.width(); };
    EXPECT_EQ(moved(0), 100) << "OK";
    EXPECT_EQ(moved(1), 100) << "Cancel";
    EXPECT_EQ(widened(2), 100) << "status bar";
    EXPECT_EQ(widened(3), 100) << "page control";
    EXPECT_EQ(widened(4), 0) << "section list";
    // The section list keeps its width, so the whole 100 pixels go to the pages. A group centred
    // there keeps its width and gets half of the gain on its left side, hence a move of 50.
    for (int i = 5; i < 9; ++i) {
        EXPECT_EQ(widened(i), 0) << after[i].widget->objectName().toStdString();
        EXPECT_EQ(moved(i), 50) << after[i].widget->objectName().toStdString();
    }
    // Only the height grows this time. The first step left the vertical places alone, so the ones
    // taken at the start still serve as the baseline.
    w.resize(w.size() + QSize(0, 100));
    QApplication::processEvents();
    EXPECT_EQ(w.btnOK->mapTo(&w, QPoint(0, 0)).y() - before[0].rect.top(), 100);
    EXPECT_EQ(w.pageConfiguration->height() - before[3].rect.height(), 100);
}

// The shares are percentages and add up to 100 for every list. The arithmetic is checked first
// with fixed numbers, then the real columns are compared with the same function's result.
TEST_F(OptionsTest, ColumnSharesOfTheFourLists)
{
    struct Case {
        const char* list;
        std::vector<int> shares;
        std::vector<int> at508;
    };
    // The widths at 508 are the share of 508 less 20, rounded down. That leaves 488, so 22 percent
    // is 107.36 and gives 107, and 60 percent is 292.8 and gives 292. The pixels lost by rounding
    // are not handed to another column: the first list's widths add up to 486.
    const Case cases[] = {
        {"lstvCostings", {22, 12, 12, 22, 16, 16}, {107, 58, 58, 107, 78, 78}},
        {"lstvCostingFurtherDetails", {25, 60, 15}, {122, 292, 73}},
        {"lstvApplications", {40, 20, 20, 20}, {195, 97, 97, 97}},
        {"lstvAutoWindow", {35, 25, 20, 20, 0}, {170, 122, 97, 97, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ColumnShareWidths(c.shares, 508, 20), c.at508) << c.list;
        // At a large width the last column is 0 exactly when its share is 0, so it neither
        // vanishes nor picks up what the others leave.
        const auto wide = ColumnShareWidths(c.shares, 5000, 20);
        EXPECT_EQ(wide.back() == 0, c.shares.back() == 0) << c.list;
        // A list narrower than the 20 pixels held back, here 10, must give zeros and not negative
        // widths.
        EXPECT_EQ(ColumnShareWidths(c.shares, 10, 20), std::vector<int>(c.shares.size(), 0)) << c.list;
    }

    // The lists themselves: their columns follow their width after every change of the
    // window's size.
    start("");
    TfrmConfiguration& w = open();
    for (const QSize size : {QSize(635, 538), QSize(900, 700)}) {
        w.resize(size);
        for (const auto& c : cases) {
            auto* list = w.findChild<QAbstractItemView*>(QString::fromLatin1(c.list));
            ASSERT_NE(list, nullptr) << c.list;
            // Qt lays out a page's contents when the page is shown, so the list is brought to view
            // before its width is read.
            showPage(list);
            QHeaderView* header = nullptr;
            // A tree view hands out its header directly; for another kind of view the header is
            // looked up among its children.
            if (auto* tree = qobject_cast<QTreeView*>(list))
                header = tree->header();
            else
                header = list->findChild<QHeaderView*>();
            ASSERT_NE(header, nullptr) << c.list;
            // The expected widths start from the list's whole width, not from its viewport, so the
            // 20 held back comes off the outer measure.
            const auto expected = ColumnShareWidths(c.shares, list->width(), 20);
            // A hidden column counts as 0 wide, so the share of 0 in lstvAutoWindow is met by
            // hiding the column as well as by a zero size.
            for (std::size_t i = 0; i < expected.size(); ++i)
                EXPECT_EQ(header->isSectionHidden(static_cast<int>(i))
                              ? 0
                              : header->sectionSize(static_cast<int>(i)),
                          expected[i])
                    << c.list << " column " << i << " at " << size.width();
        }
    }
}

// The topic comes from the focused control or the closest parent that has a context.
// btnColorLights gives its group's 26, while the page around it, tabDPColours, has none of its own
// and gives the window's 7, as btnOK does.
TEST_F(OptionsTest, F1OpensTheHelpOfTheNearestWindowPageOrGroup)
{
    InstallHelpKey(qApp);
    start("");
    TfrmConfiguration& w = open();
    struct Case {
        const char* focus;
        int context;
    };
    const Case cases[] = {
        {"listvSections", 7},
        {"btnOK", 7},
        {"tabDisplayOptions", 10},
        {"cboShowDigitalDisplay", 22},
        {"radioIntelligentDisplay_2", 23},
        {"chkShowCost", 24},
        {"chkHideTrayIcon", 25},
        {"tabDPColours", 7},
        {"btnColorLights", 26},
        {"cboPlacesDTR", 27},
        {"tabMiscellaneousOptions", 14},
        {"btnAdd", 33},
        {"radioDefaultMenu_6", 34},
        {"cboDataLog", 35},
        {"cboApplicationsDelay", 36},
        {"tabDisconnect", 7},
        {"dtAtTime", 37},
        {"txtIdleDisconnect", 38},
        {"cboOperationAfterAutoDisconnecting", 39},
        {"trackAutoHide", 40},
        {"btnDefaults", 40},
        {"radioAtMaximumCharge_1", 52},
        {"tabChargeBands", 11},
        {"tabApplications", 13},
        {"tabAutoWindow", 12},
        {"tabAWOptions", 12},
        {"cboStalledDelay", 28},
        // The list pages' groups.
        {"groupBrowsers", 29},
        {"groupStalled", 30},
        {"groupChargeBands", 31},
        {"groupCostsFurtherDetails", 32},
    };
    // The help pages are installed before the guide is read from the help folder. One reading
    // serves all the cases.
    InstallHelpPages();
    const std::string guide = klom::test::KlomTestEnv::readFile(HelpFolder() + "index.html");
    for (const auto& c : cases) {
        auto* target = w.findChild<QWidget*>(QString::fromLatin1(c.focus));
        ASSERT_NE(target, nullptr) << c.focus;
        // The section list and OK lie outside the pages, so an ordinary page is shown for them;
        // for the others the page holding the target is shown, since a hidden control can't take
        // the focus.
        showPage(target->objectName() == "listvSections" || target == w.btnOK ? w.tabDisplayOptions : target);
        // Groups and pages don't normally hold the focus, and a group box without a focus policy
        // passes it on to a child. With a strong policy the target itself is the focus widget, so
        // the key press starts from there; the assertion below confirms it.
        if (target->focusPolicy() == Qt::NoFocus || qobject_cast<QGroupBox*>(target) ||
            w.pageConfiguration->indexOf(target) >= 0)
            target->setFocusPolicy(Qt::StrongFocus);
        target->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), target) << c.focus;
        // Emptied for every case, so that the count of one below belongs to this key press alone.
        env.shell.opened.clear();
        QTest::keyClick(target, Qt::Key_F1);
        ASSERT_EQ(env.shell.opened.size(), 1u) << c.focus;
        const std::string page = env.shell.opened.front().first;
        const std::string name = "context-" + std::to_string(c.context) + ".html";
        // Only the end of the path is compared, as the folder comes before it. The name begins
        // with "context-", so context-37.html does not pass for context-7.html. The size is
        // checked first because the subtraction is unsigned and would wrap on a shorter path.
        EXPECT_TRUE(page.size() >= name.size() &&
                    page.compare(page.size() - name.size(), name.size(), name) == 0)
            << c.focus << " opened " << page;
        // The guide has a topic there, with text of its own.
        const std::string anchor = "id=\"context-" + std::to_string(c.context) + "\"";
        // The anchor includes the closing quote, so looking for context-2 would not stop at
        // context-22.
        const auto at = guide.find(anchor);
        ASSERT_NE(at, std::string::npos) << anchor;
        // The heading's text runs from the end of the tag carrying the id to the next tag.
        const auto end = guide.find('<', guide.find('>', at) + 1);
        // The distance counts the '>' as well, so more than 4 means at least four characters:
        // "Show" gives 5 and passes, while an empty heading gives 1 and fails.
        EXPECT_GT(end - guide.find('>', at), 4u) << anchor << " has a heading of its own";
    }
}

TEST_F(OptionsTest, EveryCaptionHasItsRoomAtTheLeastSize)
{
    start("");
    TfrmConfiguration& w = open();
    // The least size is the hardest case for the captions. The assertion on the outer size makes
    // sure the window really took it before anything is measured.
    w.resize(w.minimumSize());
    QApplication::processEvents();
    ASSERT_EQ(w.frameGeometry().size(), QSize(590, 450));
    for (int i = 0; i < w.pageConfiguration->count(); ++i) {
        QWidget* page = w.pageConfiguration->widget(i);
        showPage(page);
        // The search goes through all levels, so captions inside groups are reached too. Check
        // boxes, radio buttons and push buttons all count as QAbstractButton.
        for (QWidget* c : page->findChildren<QWidget*>()) {
            // Controls hidden on the shown page are passed over, as their size says nothing about
            // the room they would get.
            if (!c->isVisible() || !(qobject_cast<QLabel*>(c) || qobject_cast<QAbstractButton*>(c) ||
                                     qobject_cast<QComboBox*>(c)))
                continue;
            // The width is held to the full size hint, since a narrower control would cut its
            // text. The height is held only to the minimum hint, so a control may be lower than it
            // would like.
            EXPECT_GE(c->width(), c->sizeHint().width())
                << page->objectName().toStdString() << ": " << c->objectName().toStdString();
            EXPECT_GE(c->height(), c->minimumSizeHint().height())
                << page->objectName().toStdString() << ": " << c->objectName().toStdString();
            // The control may sit inside a group, so its rectangle is mapped to the page before
            // the two are compared.
            EXPECT_TRUE(page->rect().contains(QRect(c->mapTo(page, QPoint(0, 0)), c->size())))
                << page->objectName().toStdString() << ": " << c->objectName().toStdString()
                << " inside its page";
        }
    }
    // OK and Cancel stand outside the pages, so the loop above does not reach them.
    for (QWidget* c : std::initializer_list<QWidget*>{w.btnOK, w.btnCancel})
        EXPECT_GE(c->width(), c->sizeHint().width());
}

TEST_F(OptionsTest, EveryControlCarriesItsName)
{
    start("");
    TfrmConfiguration& w = open();
    // Other tests find controls by these object names, so a renamed control breaks them too. The
    // match is exact, and both spellings occur: btnColorIdle but btnColourDTR.
    const char* names[] = {"listvSections",
                           "pageConfiguration",
                           "btnOK",
                           "btnCancel",
                           "statusBar",
                           "cboShowDigitalDisplay",
                           "cboNumberOfCharacters",
                           "cboCharacterSize",
                           "cboCharacterShape",
                           "lblCharacterShape",
                           "chkIndicateMinimumCharge",
                           "chkIndicateMaximumCharge",
                           "radioIntelligentDisplay",
                           "chkShowCostIncludingDiscount",
                           "chkFlashMinimum",
                           "chkFlashMaximum",
                           "chkHideTrayIcon",
                           "chkShowTime",
                           "chkShowCost",
                           "chkShowCostPerMinute",
                           "chkShowDTR",
                           "chkShowDataTransferred",
                           "groupShow",
                           "cboDTR",
                           "cboDataLog",
                           "lblDTRData",
                           "lblDataLog",
                           "radioDefaultMenu",
                           "chkAlternativeDetector",
                           "chkAdjustAfterResolutionChange",
                           "chkAdjustIntelligenceAfterResolutionChange",
                           "chkEnableTransmitReceive",
                           "chkCallLogCompact",
                           "chkBackup",
                           "chkCheckForUpdates",
                           "cboApplicationsDelay",
                           "groupStartup",
                           "btnAdd",
                           "btnRemoveStartup",
                           "cboStandardDelay",
                           "cboStalledDelay",
                           "chkCloseStalledWindows",
                           "chkDisableAutoWindows",
                           "groupAWOptionsGeneral",
                           "dtAtDate",
                           "dtAtTime",
                           "txtDisconnect",
                           "txtDisconnectExceedCost",
                           "txtConnectSpeed",
                           "txtIdleDisconnect",
                           "chkDisconnectAfterFreeMinutesExpired",
                           "chkDisconnectAfterMinimumPeriod",
                           "cboOperationAfterAutoDisconnecting",
                           "cboOperationAfterDisconnecting",
                           "groupHangup1",
                           "groupHangup2",
                           "groupHangUpMiscellaneous",
                           "cboPlacesChargeBands",
                           "cboPlacesLogStatistics",
                           "cboPlacesLogDetail",
                           "cboPlacesDisplay",
                           "cboPlacesCostPerMinute",
                           "cboPlacesDTR",
                           "cboPlacesDataTransferred",
                           "groupColor",
                           "groupDecimalPlaces",
                           "imgIdle",
                           "imgMinimum",
                           "imgMaximum",
                           "imgTime",
                           "imgCosts",
                           "imgCostPerMin",
                           "imgDTR",
                           "imgTransferred",
                           "imgLights",
                           "btnColorIdle",
                           "btnColorMinimum",
                           "btnColorMaximum",
                           "btnColorTime",
                           "btnColorCosts",
                           "btnColourCostPerMin",
                           "btnColourDTR",
                           "btnColourTransferred",
                           "btnColorLights",
                           "trackCallChecker",
                           "trackAutoWindow",
                           "trackTransmitReceive",
                           "trackDisplayChanger",
                           "trackAutoHide",
                           "trackCalculateCost",
                           "trackDTR",
                           "lblCallChecker",
                           "lblAutoWindow",
                           "lblTransmitReceive",
                           "lblDisplayChanger",
                           "lblAutoHide",
                           "lblCalculateCost",
                           "lblDTRSensitivity",
                           "btnDefaults",
                           "radioWhenConnected",
                           "radioWhenDisconnect",
                           "radioAtMinimumCharge",
                           "radioAtMaximumCharge",
                           "radioAtAutoDisconnectStart",
                           "radioNewMailNotification",
                           "radioAutoWindowProcessed",
                           "groupCallChecker",
                           "groupAutoWindowSensitivity",
                           "groupTransmitReceive",
                           "groupDisplayChanger",
                           "groupAutoHide",
                           "groupCalculateCost",
                           "groupDTR",
                           "groupDigitalDisplay",
                           "groupDisplayMiscellaneous",
                           "groupData",
                           "groupMiscellaneous"};
    // An expectation, not an assertion, so one run reports all the missing names.
    for (const char* name : names)
        EXPECT_NE(w.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(w.objectName().toStdString(), "frmConfiguration");
    EXPECT_TRUE(w.btnOK->isDefault());
}

// The auto windows' Options page: the browser titles over the stalled titles on the left, the
// general group beside them at the same top, the title Defaults button under it; the two
// columns stay centred in the page at every size.
TEST_F(OptionsTest, TheTitleGroupsStandBesideTheGeneralGroupCentredInThePage)
{
    start("");
    TfrmConfiguration& w = open();
    auto* browsers = find<QGroupBox>("groupBrowsers");
    auto* stalled = find<QGroupBox>("groupStalled");
    auto* general = find<QGroupBox>("groupAWOptionsGeneral");
    auto* defaults = find<QPushButton>("btnBrowserDefaults");
    ASSERT_TRUE(browsers && stalled && general && defaults);
    showPage(general);
    // These are inner sizes, without the frame, so the smallest lies just above the window's least
    // size.
    for (const QSize size : {QSize(590, 450), QSize(635, 538), QSize(900, 700)}) {
        w.resize(size);
        QApplication::processEvents();
        // All four rectangles are mapped to the page, which makes the gaps and margins below plain
        // differences.
        auto rect = [&w](QWidget* c) { return QRect(c->mapTo(w.tabAWOptions, QPoint(0, 0)), c->size()); };
        const QRect b = rect(browsers), s = rect(stalled), g = rect(general), d = rect(defaults);
        const std::string at = std::to_string(size.width()) + "x" + std::to_string(size.height());
        EXPECT_EQ(s.left(), b.left()) << at;
        // QRect's bottom() and right() are the last pixel inside, so 1 is added to reach the first
        // pixel outside, and then the gap. A group with top 10 and height 100 has bottom 109, and
        // with a gap of 2 the next one starts at 112. The gaps of 6 and 7 below are counted in the
        // same way.
        EXPECT_EQ(s.top(), b.bottom() + 1 + 2) << at;
        EXPECT_EQ(g.top(), b.top()) << at;
        EXPECT_EQ(g.left(), b.right() + 1 + 6) << at;
        EXPECT_EQ(d.left(), g.left()) << at;
        EXPECT_EQ(d.top(), g.bottom() + 1 + 7) << at;
        const QRect page = w.tabAWOptions->rect();
        // The left margin is that of the browser titles and the right margin that of the general
        // group, so the two columns are centred as one block. One pixel of difference is allowed
        // because an odd remainder can't be halved: 101 splits into 50 and 51.
        EXPECT_LE(std::abs((b.left() - page.left()) - (page.right() - g.right())), 1)
            << at << " centred across";
        // Down the page the left column alone sets the measure, from the top of the browser titles
        // to the bottom of the stalled titles.
        EXPECT_LE(std::abs((b.top() - page.top()) - (page.bottom() - s.bottom())), 1)
            << at << " centred down";
        // The button keeps clear of both title groups at every size tried.
        EXPECT_FALSE(d.intersects(s) || d.intersects(b)) << at;
    }
}
