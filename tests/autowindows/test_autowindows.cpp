// The auto-window processor on scripted windows and a driven clock.
#include "AutoWindowsFixture.h"
#include "untCodepage.h"

using klom::platform::Rect;
using klom::platform::WindowAction;

// Each row runs against a list holding only its own rule, which therefore sits in slot 1. The
// fixture's single browser title, "Microsoft", must also occur in the window title, so a row can
// fail on that gate although its rule text is found.
TEST_F(AutoWindowsTest, MatchTable)
{
    struct Case {
        const char* what;
        int operation;
        const char* rule;
        const char* title;
        bool matches;
    };
    // Operations are 0 contains, 1 equals, 2 begins with and 3 ends with. Empty text matches under
    // 2 and 3 but not under 0. In the last two rows the accented letter is C3 A9 in lower case and
    // C3 89 in upper case; those bytes are compared as they are, while the plain "t" still matches
    // "T".
    const Case cases[] = {
        {"contains, any case", 0, "Welcome", "WELCOME to the microsoft network", true},
        {"contains, elsewhere", 0, "network", "Welcome - Microsoft Network", true},
        {"contains, empty text never", 0, "", "Welcome - Microsoft", false},
        {"equals, other case", 1, "welcome - microsoft", "WELCOME - MICROSOFT", true},
        {"equals, part only", 1, "Welcome", "Welcome - Microsoft", false},
        {"begins with", 2, "welc", "Welcome - Microsoft", true},
        {"begins with, not at the start", 2, "Microsoft", "Welcome - Microsoft", false},
        {"begins with, empty text matches every browser window", 2, "", "Anything - Microsoft", true},
        {"ends with", 3, "INTERNET EXPLORER", "Home - Microsoft Internet Explorer", true},
        {"ends with, longer than the title", 3, "Big Home - Microsoft", "Home - Microsoft", false},
        {"ends with, empty text", 3, "", "Home - Microsoft", true},
        {"unknown operation", 7, "Home", "Home - Microsoft", false},
        {"no browser title in it", 0, "Welcome", "Welcome to my page", false},
        {"only ASCII letters change case", 0, "\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89 - Microsoft", false},
        {"non-ASCII in the same case", 0, "\xC3\xA9t\xC3\xA9", "\xC3\xA9T\xC3\xA9 - MICROSOFT", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearAutoWindowEntries();
        addRule(c.operation, c.rule);
        auto m = processor.MatchAutoWindow(c.title);
        EXPECT_EQ(m.has_value(), c.matches);
        // An unexpected or absent match has already been reported above, so the result is read
        // only where there is one and one was wanted.
        if (m && c.matches) {
            EXPECT_EQ(*m, (TAutoWindowMatch{1, c.rule}));
        }
    }

    // The browser gate also keeps an empty title from every rule.
    ClearAutoWindowEntries();
    // "Begins with" and empty text would accept an empty title, so only the browser gate can cause
    // the refusal here.
    addRule(2, "");
    EXPECT_FALSE(processor.MatchAutoWindow(""));
    ClearBrowserTitles();
    // With no browser titles at all the gate lets nothing through, not even for a rule that
    // matches any text.
    EXPECT_FALSE(processor.MatchAutoWindow("Anything - Microsoft"));
}

TEST_F(AutoWindowsTest, RulesAreScannedInSlotOrderUpToTheFirstFreeSlot)
{
    addRule(0, "nothing");
    addRule(0, "Welcome", 1);
    addRule(0, "Microsoft", 2); // matches too, but comes later
    // Index is the slot number counted from 1, so the second rule reports 2 and the third is not
    // reached.
    EXPECT_EQ(processor.MatchAutoWindow("Welcome - Microsoft"), (TAutoWindowMatch{2, "Welcome"}));

    // Slot 4 free, a matching rule in slot 5: never used.
    ClearAutoWindowEntries();
    for (int i = 1; i <= 3; ++i)
        addRule(0, "nothing");
    // Written straight into the table because addRule takes whatever slot FindFreeAutoWindowSlot
    // offers, which would close the gap the test needs. The values are text, operation, action and
    // constraint.
    AutoWindowEntries[5] = {"Welcome", 0, 0, 5};
    EXPECT_FALSE(processor.MatchAutoWindow("Welcome - Microsoft"));

    // All fifty slots in use, none matching: no match and no read beyond slot 50.
    ClearAutoWindowEntries();
    for (int i = 1; i <= 50; ++i)
        addRule(1, "nothing " + std::to_string(i));
    EXPECT_FALSE(processor.MatchAutoWindow("Welcome - Microsoft"));
}

// A stalled title is reported as Index 0 with the text "Stalled". Slots count from 1, so 0 cannot
// be mistaken for a rule, and later steps use it to pick the stalled delay and to skip the size
// limit.
TEST_F(AutoWindowsTest, StalledTitleComesFirstAndNeedsNoBrowserTitle)
{
    StalledTitles[1] = "Microsoft Internet Explorer";
    addRule(0, "Microsoft", 1);
    EXPECT_EQ(processor.MatchAutoWindow("microsoft internet explorer")->Index, 1); // off: rules decide
    Settings.Close_Stalled_Windows = true;
    EXPECT_EQ(processor.MatchAutoWindow("microsoft internet explorer"), (TAutoWindowMatch{0, "Stalled"}));
    EXPECT_EQ(processor.MatchAutoWindow("Home - Microsoft Internet Explorer")->Index, 1); // whole title only
    ClearBrowserTitles();
    EXPECT_EQ(processor.MatchAutoWindow("MICROSOFT INTERNET EXPLORER"), (TAutoWindowMatch{0, "Stalled"}));
}

// Constraint codes 3, 4 and 5 stand for 75, 90 and 100 % of the screen's area, and 0 for no area
// at all. A window fits when its area is at most that share: 75 % of 480000 is 360000, which 600 x
// 600 meets exactly and 600 x 601, at 360600, exceeds. Codes outside 0 to 5 fit nothing.
TEST_F(AutoWindowsTest, ConstraintsByShareOfTheScreen)
{
    env.windows.width = 800;
    env.windows.height = 600; // 480000 pixels
    struct Case {
        const char* what;
        Rect rect;
        int constraints;
        bool fits;
    };
    // A rectangle is left, top, right, bottom. {-4, -4, 804, 604} is therefore 808 x 608 = 491264
    // pixels, more than the screen's 480000, and the one partly off the screen counts its full 600
    // x 600.
    const Case cases[] = {
        {"exactly 75 %", {0, 0, 600, 600}, 3, true},
        {"one row more than 75 %", {0, 0, 600, 601}, 3, false},
        {"80 % at 75 %", {0, 0, 640, 600}, 3, false},
        {"80 % at 90 %", {0, 0, 640, 600}, 4, true},
        {"the whole screen at 100 %", {0, 0, 800, 600}, 5, true},
        {"larger than the screen fails even 100 %", {-4, -4, 804, 604}, 5, false},
        {"partly off the screen counts whole", {700, 500, 1300, 1100}, 3, true},
        {"0 % passes a window of no area", {10, 10, 10, 300}, 0, true},
        {"0 % fails any other", {0, 0, 1, 1}, 0, false},
        {"no threshold outside 0 to 5", {0, 0, 1, 1}, 6, false},
        {"no threshold below 0", {0, 0, 1, 1}, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearAutoWindowEntries();
        int rule = addRule(0, "x", 0, c.constraints);
        auto w = env.windows.add("x - Microsoft", c.rect);
        EXPECT_EQ(processor.WindowFitsConstraint(w, rule), c.fits);
        EXPECT_TRUE(processor.WindowFitsConstraint(w, 0)); // a stalled title always fits
    }
}

// Follows one entry through its life: sighted, due, asked to close in each cycle from then on, and
// logged only when the window is no longer there. The fake window survives a close request, so the
// test removes it by hand.
TEST_F(AutoWindowsTest, CloseIsAskedEveryCycleAndLoggedOnceTheWindowHasGone)
{
    addRule(0, "Welcome", 0);
    auto w = env.windows.add("Welcome to MSN - Microsoft Internet Explorer", {0, 0, 300, 200}, 4321);
    processor.Tick();
    auto e = pending(w);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->RuleText, "Welcome");
    EXPECT_EQ(e->ActionWord, "CLOSE");
    EXPECT_EQ(e->Instance, 4321);
    EXPECT_EQ(e->FirstSeen, 100000);

    // The delay must be exceeded, not just reached. The first sighting is at 100000, so the cycle
    // at 105000 asks nothing, while those at 105001 and 105501 ask once each and make the count 2.
    tickAfter(5000); // not more than 5 s yet
    EXPECT_EQ(env.windows.count(WindowAction::Close, w), 0u);
    tickAfter(1);
    tickAfter(500);
    EXPECT_EQ(env.windows.count(WindowAction::Close, w), 2u);
    EXPECT_TRUE(log().empty());
    EXPECT_TRUE(sounds.empty());

    // Taken before a cycle that advances the clock by 0 ms, so the record's time can be compared
    // with it exactly.
    double gone = env.clock.now();
    env.windows.remove(w);
    tickAfter(0);
    auto records = log();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Action, 0);
    EXPECT_EQ(records[0].Entry, "Welcome");
    EXPECT_EQ(records[0].Title, "Welcome to MSN - Microsoft Internet Explorer");
    EXPECT_EQ(records[0].HWND, w);
    EXPECT_EQ(records[0].Instance, 4321);
    EXPECT_EQ(records[0].ExStyle, 0);
    EXPECT_EQ(records[0].Style, 0);
    EXPECT_DOUBLE_EQ(records[0].Date_Time, gone);
    EXPECT_EQ(sounds, std::vector<std::string>{"AutoWindowProcessed"});
    EXPECT_TRUE(PendingAutoWindows.empty());
    // The entry left the queue when it was logged, so a further cycle has nothing to write again.
    tickAfter(500);
    EXPECT_EQ(log().size(), 1u);
}

TEST_F(AutoWindowsTest, AWindowThatGoesWhileTheCycleRunsIsStillLogged)
{
    // The desktop lists the window, which is destroyed before its title is read.
    struct VanishingWindows : klom::platform::FakeWindows {
        std::uint32_t vanishing = 0;
        // Removing the window inside the title read puts its disappearance in the middle of a
        // cycle, after the window has been listed. The record can then take its title only from
        // the queued entry.
        std::string title(std::uint32_t window) override
        {
            if (window == vanishing)
                remove(window);
            return FakeWindows::title(window);
        }
    } desktop;
    // The processor already exists at this point, so the swap works only because it looks the
    // window service up when a cycle runs.
    klom::platform::services().windows = &desktop;
    addRule(0, "Welcome", 0);
    auto w = desktop.add("Welcome - Microsoft");
    processor.Tick();
    tickAfter(5001);
    EXPECT_EQ(desktop.count(WindowAction::Close, w), 1u);
    desktop.vanishing = w;
    tickAfter(500);
    auto records = log();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].HWND, w);
    EXPECT_EQ(records[0].Title, "Welcome - Microsoft");
}

// A new title counts as a new first sighting, but titles are compared without regard to ASCII
// letter case. The first half shows a delay running on through a change of case, the second one
// restarted by real changes.
TEST_F(AutoWindowsTest, ATitleChangeRestartsTheDelayALetterCaseChangeDoesNot)
{
    addRule(0, "Welcome", 0);
    auto w = env.windows.add("Welcome 1 - Microsoft");
    processor.Tick();
    tickAfter(4000);
    env.windows.setTitle(w, "WELCOME 1 - MICROSOFT");
    tickAfter(1001); // 5001 ms after the first sighting: due despite the new letter case
    EXPECT_EQ(env.windows.count(WindowAction::Close, w), 1u);
    EXPECT_EQ(pending(w)->Title, "Welcome 1 - Microsoft"); // the entry kept as it was

    auto v = env.windows.add("Welcome 1 - Microsoft");
    processor.Tick();
    // Each title is set after the cycle, so it is first seen 3000 ms later. Counted from the first
    // sighting of v, title 2 is seen at 6000, title 3 at 9000, title 4 at 12000 and title 5, by
    // the cycle after the loop, at 15000. None stands for more than 5 s, and title 5 falls due at
    // 20001.
    for (int i = 2; i <= 5; ++i) {
        tickAfter(3000);
        env.windows.setTitle(v, "Welcome " + std::to_string(i) + " - Microsoft");
    }
    tickAfter(3000);
    EXPECT_EQ(env.windows.count(WindowAction::Close, v), 0u); // never due while it keeps changing
    EXPECT_EQ(pending(v)->Title, "Welcome 5 - Microsoft");
    tickAfter(5000); // seen with its last title 5 s ago
    EXPECT_EQ(env.windows.count(WindowAction::Close, v), 0u);
    tickAfter(1);
    EXPECT_EQ(env.windows.count(WindowAction::Close, v), 1u);
}

TEST_F(AutoWindowsTest, AnEntryKeepsItsFirstRuleWhileTheTitleStaysTheSame)
{
    addRule(0, "Welcome", 0);
    auto w = env.windows.add("Welcome - Microsoft");
    processor.Tick();
    // Overwrites slot 1 while the window waits. The queued entry carries its own rule text and
    // action word, so the window is still closed and not maximised.
    AutoWindowEntries[1] = {"Microsoft", 0, 2, 5}; // now another rule, another action
    tickAfter(5001);
    EXPECT_EQ(pending(w)->RuleText, "Welcome");
    EXPECT_EQ(env.windows.count(WindowAction::Close, w), 1u);
    EXPECT_EQ(env.windows.count(WindowAction::Maximize, w), 0u);
}

// Being minimised only keeps a window from entering the queue, whereas the size limit is checked
// again for windows already waiting. With 75 % of 800 x 600 the limit is 360000 pixels: 200 x 200
// fits, 640 x 600 = 384000 does not.
TEST_F(AutoWindowsTest, MinimisedWindowsAreNotQueuedAndWaitingOnesLeaveWhenTheyOutgrowTheirRule)
{
    addRule(0, "Welcome", 0, 3);
    env.windows.width = 800;
    env.windows.height = 600;
    auto w = env.windows.add("Welcome - Microsoft", {0, 0, 200, 200});
    env.windows.find(w)->minimized = true;
    processor.Tick();
    EXPECT_FALSE(pending(w));
    tickAfter(10000);
    env.windows.find(w)->minimized = false;
    tickAfter(500);
    ASSERT_TRUE(pending(w));
    // The 10 s spent minimised do not count towards the delay, which starts with the first cycle
    // that finds the window restored.
    EXPECT_EQ(pending(w)->FirstSeen, env.clock.tickMs()); // a new first sighting

    // A waiting window minimised by the user keeps its entry while it fits...
    env.windows.find(w)->minimized = true;
    tickAfter(500);
    EXPECT_TRUE(pending(w));
    // ...and loses it when it grows past 75 %, minimised or not.
    env.windows.find(w)->rect = {0, 0, 640, 600};
    tickAfter(500);
    EXPECT_FALSE(pending(w));
    env.windows.find(w)->minimized = false;
    // Restoring the window does not bring the entry back, because it is still too large for the
    // rule.
    tickAfter(500);
    EXPECT_FALSE(pending(w));
}

TEST_F(AutoWindowsTest, MinimiseAndMaximiseAreLoggedOnceTheyHaveTakenEffect)
{
    addRule(2, "Small", 1);
    addRule(2, "Big", 2);
    auto small = env.windows.add("Small - Microsoft");
    auto big = env.windows.add("Big - Microsoft");
    processor.Tick();
    tickAfter(5001);
    EXPECT_EQ(env.windows.requests, (std::vector<klom::platform::WindowRequest>{
                                        {WindowAction::Minimize, small}, {WindowAction::Maximize, big}}));
    EXPECT_TRUE(log().empty());
    tickAfter(500);
    auto records = log();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].HWND, small);
    EXPECT_EQ(records[0].Action, 1);
    EXPECT_EQ(records[1].HWND, big);
    EXPECT_EQ(records[1].Action, 2);
    EXPECT_EQ(sounds.size(), 2u);
    EXPECT_TRUE(PendingAutoWindows.empty());
    tickAfter(500); // both still match, but neither is queued again while it keeps its state
    EXPECT_EQ(log().size(), 2u);
}

// A window that exactly fills the screen once maximised (no frame, as openbox shows a maximised
// browser) passes even a 100 % constraint. It is logged once per title while it stays
// maximised, and handled again once the user has restored it.
TEST_F(AutoWindowsTest, AWindowMaximisedToTheScreenIsLoggedOncePerTitle)
{
    addRule(0, "Big", 2, 5);
    auto big = env.windows.add("Big - Microsoft");
    auto cycles = [&](int n) {
        for (int i = 0; i < n; ++i)
            tickAfter(500);
    };
    processor.Tick();
    tickAfter(5001);
    ASSERT_EQ(env.windows.count(WindowAction::Maximize, big), 1u);
    const klom::platform::Rect screen = env.windows.find(big)->rect;
    EXPECT_EQ(screen.width() * screen.height(), 800 * 600); // all of the screen, no more
    cycles(1);
    ASSERT_EQ(log().size(), 1u);
    cycles(40); // four delays
    EXPECT_EQ(log().size(), 1u);
    EXPECT_EQ(sounds.size(), 1u);
    EXPECT_FALSE(pending(big));

    // A change of letter case is no new title; a new title is logged once more, as it is.
    env.windows.setTitle(big, "BIG - MICROSOFT");
    cycles(20);
    EXPECT_EQ(log().size(), 1u);
    env.windows.setTitle(big, "Big news - Microsoft");
    cycles(40);
    auto records = log();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].Title, "Big news - Microsoft");
    EXPECT_EQ(records[1].Action, 2);
    EXPECT_EQ(sounds.size(), 2u);
    EXPECT_EQ(env.windows.count(WindowAction::Maximize, big), 1u); // it was maximised already

    // Restored by the user: queued anew, maximised again after the delay, and logged once.
    env.windows.find(big)->maximized = false;
    env.windows.find(big)->rect = {0, 0, 400, 300};
    cycles(1);
    ASSERT_TRUE(pending(big));
    cycles(40);
    EXPECT_EQ(env.windows.count(WindowAction::Maximize, big), 2u);
    EXPECT_EQ(log().size(), 3u);
    EXPECT_EQ(sounds.size(), 3u);
}

// Maximising gives the window a frame of 808 x 608, which is over the rule's 100 % limit. The
// entry is dropped for its size, so although the request was carried out there is no record of it.
TEST_F(AutoWindowsTest, AWindowMaximisedBeyondTheScreenIsNotLogged)
{
    addRule(2, "Big", 2, 5);
    env.windows.maximizedRect = {-4, -4, 804, 604}; // frame outside the screen
    auto big = env.windows.add("Big - Microsoft");
    processor.Tick();
    tickAfter(5001);
    EXPECT_EQ(env.windows.count(WindowAction::Maximize, big), 1u);
    tickAfter(500);
    EXPECT_FALSE(pending(big));
    EXPECT_TRUE(log().empty());
}

TEST_F(AutoWindowsTest, StalledWindowIsClosedAfterItsOwnDelayWhateverItsSize)
{
    Settings.Close_Stalled_Windows = true;
    StalledTitles[1] = "Microsoft Internet Explorer";
    // The title matches this rule as well, so a minimise request or a refusal for size would show
    // that the rule had been used instead of the stalled title.
    addRule(0, "Microsoft", 1, 0); // would minimise, and passes no window with an area
    auto w = env.windows.add("microsoft internet explorer", {-10, -10, 2000, 2000});
    processor.Tick();
    // Stalled_Delay 2 means 20 s and must be exceeded like the standard delay: nothing at 20000
    // ms, the request at 20001.
    tickAfter(20000);
    EXPECT_EQ(env.windows.count(WindowAction::Close, w), 0u);
    tickAfter(1);
    EXPECT_EQ(env.windows.count(WindowAction::Close, w), 1u);
    env.windows.remove(w);
    tickAfter(500);
    auto records = log();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Entry, "Stalled");
    EXPECT_EQ(records[0].Action, 0);
    EXPECT_TRUE(env.windows.requests.size() == 1u);
}

TEST_F(AutoWindowsTest, TheCheckMarkFreezesEverythingAndEntriesKeepTheirFirstSighting)
{
    addRule(0, "Welcome", 0);
    auto w = env.windows.add("Welcome - Microsoft");
    processor.Tick();
    disabled = true;
    // If this title were read during the pause, the entry would be lost or its delay restarted. It
    // is put back before the processor is enabled again, so the change is never noticed.
    env.windows.setTitle(w, "Nothing to see");
    tickAfter(60000);
    EXPECT_TRUE(pending(w)); // not enumerated: the entry stays
    EXPECT_TRUE(env.windows.requests.empty());
    disabled = false;
    env.windows.setTitle(w, "Welcome - Microsoft");
    // The first sighting is still 100000 and the clock stands at 160000, so the 5 s are long over
    // although this cycle adds no time.
    tickAfter(0);
    EXPECT_EQ(env.windows.count(WindowAction::Close, w), 1u); // due at once
}

// Because the delay must be exceeded, 0 ms after the sighting is not enough even for a delay of 0,
// and 1 ms is.
TEST_F(AutoWindowsTest, ZeroDelayIsDueOnceTheClockHasMoved)
{
    Settings.Standard_Delay = 0;
    addRule(0, "Welcome", 0);
    auto w = env.windows.add("Welcome - Microsoft");
    processor.Tick();
    EXPECT_EQ(env.windows.count(WindowAction::Close, w), 0u);
    tickAfter(1);
    EXPECT_EQ(env.windows.count(WindowAction::Close, w), 1u);
}

// Characters the code page lacks become "?" as soon as the entry is made, so the queue and the log
// agree. The limits count characters, not bytes: the first case keeps 22 characters of words,
// which leaves 56 x's in the entry and 48 in the log.
TEST_F(AutoWindowsTest, TitlesAreKeptAsTheLogWillHoldThem)
{
    // Titles of 100 x's after the words: the entry keeps 78 characters, the log 70.
    struct Case {
        const char* what;
        std::string rule, words, kept;
    };
    const Case cases[] = {
        {"outside the code page", "Welcome", "Welcome \xE2\x98\x83 - Microsoft ",
         "Welcome ? - Microsoft "}, // a snowman
        {"accents and the euro sign", "Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xC3\xA9 \xE2\x82\xAC - Microsoft ",
         "Caf\xC3\xA9 \xE2\x82\xAC - Microsoft "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearAutoWindowEntries();
        // The log is appended to, so the previous case's record has to go for the count of one
        // below to hold.
        std::filesystem::remove(TAutoWindowProcessor::LogFileName());
        addRule(0, c.rule, 0);
        auto w = env.windows.add(c.words + std::string(100, 'x'));
        processor.Tick();
        auto e = pending(w);
        ASSERT_TRUE(e);
        const std::size_t keptChars = Utf8Length(c.kept);
        EXPECT_EQ(e->Title, c.kept + std::string(78 - keptChars, 'x'));
        // The window goes before any close was requested, and its entry still becomes a record.
        env.windows.remove(w);
        tickAfter(5001);
        auto records = log();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].Title, c.kept + std::string(70 - keptChars, 'x'));
        EXPECT_EQ(records[0].Entry, c.rule);
    }
}

// An entry is stored as one string of eight fields with the byte FF between them, hence seven
// separators. A stray FF in the rule text becomes "?", or Split would cut the field in two. The
// title's letter is U+00FF, which is C3 BF in UTF-8 and holds no such byte, so it survives.
TEST(PendingAutoWindow, EntryTextRoundTripsAndHoldsNoStraySeparator)
{
    TPendingAutoWindow e{0xFFFFFFFFu, "Rule \xFF text", "MAX", "T\xC3\xBFtle", 0, 0, -5, 5000000000};
    std::string joined = e.Join();
    EXPECT_EQ(std::count(joined.begin(), joined.end(), '\xFF'), 7);
    auto back = TPendingAutoWindow::Split(joined);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Window, 0xFFFFFFFFu);
    EXPECT_EQ(back->RuleText, "Rule ? text");
    EXPECT_EQ(back->Title, "T\xC3\xBFtle");
    EXPECT_EQ(back->Instance, -5);
    // Larger than 32 bits can hold, so the tick must be joined and split at full width.
    EXPECT_EQ(back->FirstSeen, 5000000000);
    // Text with too few fields, here one and then two, gives no entry instead of a partly filled
    // one.
    EXPECT_FALSE(TPendingAutoWindow::Split("REMOVE"));
    EXPECT_FALSE(TPendingAutoWindow::Split("12\xFFonly"));
}

// The comparison respects letter case and starts at the beginning of the title: "connected to"
// fails on its first letter, and "Not Connected to" fails although it contains the words.
TEST_F(AutoWindowsTest, AlternativeDetectorLooksForConnectedTo)
{
    EXPECT_FALSE(DetectConnectionByWindow(env.windows));
    env.windows.add("connected to isp1");
    env.windows.add("Not Connected to isp1");
    EXPECT_FALSE(DetectConnectionByWindow(env.windows));
    env.windows.add("Connected to isp1");
    EXPECT_TRUE(DetectConnectionByWindow(env.windows));
}
