// The web page check's judgements and texts without a network: the Last-Modified date, the
// completeness and frameset tests, the size margin, the frame addresses, the results order and
// caption, the log-safe texts, the report files, and the stored page state.
#include "untNotifyState.h"
#include "untWebNotifyTexts.h"

#include "KlomTestEnv.h"
#include "untRegistry.h"
#include "untText.h"

#include <climits>
#include <gmock/gmock.h>

namespace {

using klom::test::KlomTestEnv;

class WebNotifyTexts : public klom::test::KlomTest {};

std::string golden(const std::string& name)
{
    return KlomTestEnv::readFile(std::string(KLOM_SOURCE_DIR) + "/tests/tools_web/golden/" + name);
}

TEST_F(WebNotifyTexts, LastModifiedIsReadByPositionAndOnlyValidDatesCount)
{
    struct Case {
        const char* value;
        const char* shown; // the date-time text, nullptr when no date comes out
    };
    const Case cases[] = {
        {"Wed, 15 Dec 1999 10:20:30 GMT", "15/12/99 10:20:30"},
        {"Sat, 01 Jan 2000 00:00:00 GMT", "01/01/00"},          // no time part at midnight
        {"Mon, 05 jan 2004 23:59:59 GMT", "05/01/04 23:59:59"}, // month in any case
        {"Mon, 05 XYZ 2004 08:00:00 GMT", "05/12/04 08:00:00"}, // an unknown month reads as December
        {"Thu, 31 Feb 2004 08:00:00 GMT", nullptr},             // no such day
        {"Thu, 01 Jan 2004 25:00:00 GMT", nullptr},             // no such hour
        {"Thursday, 01-Jan-04 08:00:00 GMT", nullptr},          // RFC 850
        {"Thu Jan  1 08:00:00 2004", nullptr},                  // asctime
        {"", nullptr},
        {",", nullptr},
        {"x, 1", nullptr},
    };
    for (const Case& c : cases) {
        const auto date = ParseLastModifiedDate(c.value);
        if (!c.shown) {
            EXPECT_FALSE(date) << c.value;
            continue;
        }
        ASSERT_TRUE(date) << c.value;
        EXPECT_EQ(DateTimeToStr(*date), c.shown) << c.value;
    }
    EXPECT_EQ(MonthAbbrevToNumber("Dec"), "12");
    EXPECT_EQ(MonthAbbrevToNumber("XYZ"), "12");
    EXPECT_EQ(MonthAbbrevToNumber("jan"), "01");
    EXPECT_EQ(MonthAbbrevToNumber("Nov"), "11");
}

TEST_F(WebNotifyTexts, CompletenessFramesetAndTheSizeMargin)
{
    using namespace std::string_literals;
    EXPECT_TRUE(TextContainsHtmlEnd("<html><body>x</body></Html>"));
    EXPECT_FALSE(TextContainsHtmlEnd("<html><body>x</body>"));
    EXPECT_FALSE(TextContainsHtmlEnd("<html>\0</html>"s)) << "the text ends at the first NUL";
    EXPECT_TRUE(TextContainsFrameset("<frameset cols=\"*\">"));
    EXPECT_FALSE(TextContainsFrameset("<frame src=\"a\">"));

    struct Case {
        long long stored, now;
        int margin;
        bool outside;
    };
    const Case cases[] = {{1000, 990, 10, false},
                          {1000, 1010, 10, false},
                          {1000, 989, 10, true},
                          {1000, 1011, 10, true},
                          {1000, 1000, 0, false},
                          {1000, 1001, 0, true},
                          {0, 100, 100, false},
                          {0, 101, 100, true},
                          {LLONG_MIN, 0, 100, true},
                          {LLONG_MIN, LLONG_MIN + 100, 100, false},
                          {LLONG_MAX, LLONG_MAX - 100, 100, false},
                          {LLONG_MAX, LLONG_MIN, 0, true},
                          {LLONG_MIN, LLONG_MAX, 100, true}};
    for (const Case& c : cases)
        EXPECT_EQ(IsSizeOutsideMargin(c.stored, c.now, c.margin), c.outside)
            << c.stored << " " << c.now << " " << c.margin;
}

TEST_F(WebNotifyTexts, FrameAddressesResolveAsUrlsDo)
{
    EXPECT_EQ(ExtractURLBase("http://h/dir/page.htm"), "http://h/dir/");
    EXPECT_EQ(ExtractURLBase("http://h/dir/"), "http://h/dir/");
    EXPECT_EQ(ExtractURLBase("nothing"), "");
    EXPECT_EQ(ExtractURLBase(""), "");

    const std::string page = "<HTML><FRAMESET>"
                             "<frame name=a src=\"left.htm\">"
                             "<FRAME SRC=\"sub/right.htm\" name=\"r\">"
                             "<frame src=\"HTTP://other/x.htm\">"
                             "<frame src=\"https://secure/y.htm\">"
                             "<frame src=\"//cdn/z.htm\">"
                             "<frame src=\"/top.htm\">"
                             "<frame name=nosrc>"
                             "<frame src=unquoted.htm>"
                             "<frameset><frame src=\"last.htm\"";
    EXPECT_THAT(FramePageAddresses(page, "http://h:81/dir/page.htm"),
                testing::ElementsAre("http://h:81/dir/left.htm", "http://h:81/dir/sub/right.htm",
                                     "HTTP://other/x.htm", "https://secure/y.htm", "http://cdn/z.htm",
                                     "http://h:81/top.htm"))
        << "a tag without a quoted SRC adds nothing; a tag without its > ends the scan";
    EXPECT_TRUE(FramePageAddresses("<frameset></frameset>", "http://h/").empty());
}

TEST_F(WebNotifyTexts, TheResultsOrderFollowsItsColumn)
{
    auto row = [](int state, const char* title, const char* size, const char* retries, const char* date,
                  const char* frames) {
        TResultRow r;
        r.SetState(state);
        r.Title = title;
        r.Size = size;
        r.Retries = retries;
        r.LastUpdated = date;
        r.Frames = frames;
        return r;
    };
    const TResultRow a = row(6, "b", "-", "2", "-", "Yes");
    const TResultRow b = row(4, "a", "100", "10", "15/12/99 10:20:30", "No");
    const TResultRow c = row(6, "a", "5", "2", "01/01/90", "-");
    struct Case {
        const char* column;
        const TResultRow* x;
        const TResultRow* y;
        int ascending, descending;
    };
    const Case cases[] = {
        {"-", &b, &a, -1, 1},       // states as numbers
        {"-", &c, &a, -1, -1},      // equal states: Title ascending whatever the direction
        {"-", &a, &a, 0, 0},        //
        {"Title", &b, &a, -1, 1},   //
        {"Frames", &b, &a, -1, 1},  // "No" < "Yes"
        {"Frames", &c, &b, -1, 1},  // "-" < "No"
        {"Size", &a, &c, -1, 1},    // "-" counts as 0
        {"Size", &c, &b, -1, 1},    // as numbers, not texts
        {"Retries", &a, &b, -1, 1}, // 2 < 10
        {"Retries", &a, &c, 0, 0},  //
        {"Last Updated", &a, &c, -1, 1},
        {"Last Updated", &c, &b, -1, 1},
        {"URL", &a, &b, 0, 0}, // any other column: equal
    };
    for (const Case& k : cases) {
        EXPECT_EQ(ResultsCompare(*k.x, *k.y, k.column, "Ascending"), k.ascending) << k.column;
        EXPECT_EQ(ResultsCompare(*k.x, *k.y, k.column, "Descending"), k.descending) << k.column;
    }

    std::vector<TResultRow> rows;
    for (int s : {0, 1, 2, 3, 4, 5, 6, 6, 0, 3})
        rows.push_back(row(s, "t", "-", "0", "-", "-"));
    EXPECT_EQ(
        ResultsCaption(rows),
        "Results (Unknown:2, Connecting:1, Connected:3, Not Updated:1, Problem:1, Updated:2, Total:10)");
}

TEST_F(WebNotifyTexts, LogTextsCannotForgeLinesOrShowCredentials)
{
    EXPECT_EQ(LogSafe("Server: x\r\n01/01/01 - Item 9: ALL FINISHED"),
              "Server: x??01/01/01 - Item 9: ALL FINISHED");
    EXPECT_EQ(LogSafe("tab\there\x7f"), "tab?here?");
    EXPECT_EQ(LogSafe("caf\xC3\xA9"), "caf\xC3\xA9") << "text beyond ASCII stays";
    EXPECT_EQ(LogURL("http://user:secret@host/a@b"), "http://host/a@b");
    EXPECT_EQ(LogURL("http://host/path?who=me@there"), "http://host/path?who=me@there");
    EXPECT_EQ(LogURL("http://user@host"), "http://host");
    EXPECT_EQ(LogURL("http://host/\nforged"), "http://host/?forged");
}

TEST_F(WebNotifyTexts, TheReportMatchesItsGoldenFiles)
{
    auto updated = [](const std::string& title, const std::string& parentUrl, int state = 6) {
        TResultRow r;
        r.SetState(state);
        r.Title = title;
        r.ParentURL = parentUrl;
        return r;
    };
    const std::vector<TResultRow> rows = {
        updated("<script>alert(1)</script>", "http://h/s.htm"),
        updated("Frames & more", "http://h/frames.htm"),
        updated("Frames & more", "http://h/frames-child-links-to-parent.htm"), // one link per title
        updated("Not updated", "http://h/n.htm", 4),
        updated("Quote", "http://h/q.htm?a=\"x\"&b=1"),
        updated("Local file", "file:///etc/passwd"), // only http and https become links
        updated("Secure", "HTTPS://h/"),
        updated("Plain title, ordinary (1)", "http://example.com/index.html"),
    };
    EXPECT_EQ(NotifyTocText(rows), golden("notify_toc.htm"));
    EXPECT_EQ(NotifyMainText(), golden("notify_main.htm"));
    EXPECT_EQ(NotifyTocText({}), "<HTML>\r\n<BODY>\r\n<OL>\r\n</OL>\r\n</BODY>\r\n</HTML>\r\n");
}

class NotifySections : public klom::test::KlomTest {
protected:
    void store(int n, const std::string& url, const std::string& date = "15/12/99 10:20:30",
               const std::string& size = "1000", const std::string& frames = "No")
    {
        TRegIniFile reg(KLOMRegistryKey);
        reg.WriteString("Notify" + std::to_string(n), "URL", url);
        reg.WriteString("Notify" + std::to_string(n), "Last_Updated", date);
        reg.WriteString("Notify" + std::to_string(n), "Last_Size", size);
        reg.WriteString("Notify" + std::to_string(n), "Frames", frames);
    }
    std::string value(int n, const char* name)
    {
        return TRegIniFile(KLOMRegistryKey).ReadString("Notify" + std::to_string(n), name, "<absent>");
    }
};

TEST_F(NotifySections, NothingStoredGivesTheDefaults)
{
    TNotifySections s;
    s.Load();
    EXPECT_EQ(s.GetStoredFrames("http://a/"), "-");
    EXPECT_EQ(s.GetStoredLastUpdated("http://a/"), EncodeDate(1990, 1, 1));
    EXPECT_EQ(s.GetStoredLastSize("http://a/"), 0);
    EXPECT_EQ(s.FindNotifySection("http://a/"), -1);
    EXPECT_EQ(s.NextNotifySection(), 1);
    EXPECT_EQ(NullNotifyDateText(), "1/1/90 00:00:00");
    EXPECT_EQ(StrToDateTime(NullNotifyDateText()), NullNotifyDate()) << "the null date text reads back";
}

TEST_F(NotifySections, ASectionAfterAGapIsNeverSeenAndTheGapIsFilledFirst)
{
    store(1, "http://one/");
    store(3, "http://three/", "01/02/03 04:05:06", "77", "Yes");
    TNotifySections s;
    s.Load();
    EXPECT_EQ(s.FindNotifySection("http://one/"), 1);
    EXPECT_EQ(s.FindNotifySection("http://three/"), -1);
    EXPECT_EQ(s.GetStoredFrames("http://three/"), "-");
    EXPECT_EQ(s.NextNotifySection(), 2);
    EXPECT_EQ(s.FindNotifySection("HTTP://ONE/"), -1) << "URLs compare exactly";

    SaveNotifySections({{"http://three/", "-", "-", "-"}, {"http://one/", "02/02/02 02:02:02", "5", "Yes"}});
    EXPECT_EQ(value(2, "URL"), "http://three/");
    EXPECT_EQ(value(2, "Last_Updated"), "1/1/90 00:00:00");
    EXPECT_EQ(value(2, "Last_Size"), "-") << "a date-only verdict stores its \"-\" size";
    EXPECT_EQ(value(2, "Frames"), "-");
    EXPECT_EQ(value(1, "Last_Updated"), "02/02/02 02:02:02");
    EXPECT_EQ(value(1, "Last_Size"), "5");
    EXPECT_EQ(value(3, "Last_Size"), "77") << "the section after the gap stays as it was";

    s.Load();
    EXPECT_EQ(s.GetStoredLastSize("http://three/"), 0) << "\"-\" reads back as 0";
    EXPECT_EQ(s.GetStoredLastUpdated("http://three/"), NullNotifyDate());
    EXPECT_EQ(s.GetStoredFrames("http://three/"), "-");
    EXPECT_EQ(s.GetStoredFrames("http://one/"), "Yes");
    EXPECT_EQ(s.FindNotifySection("http://three/"), 2);
    EXPECT_EQ(s.NextNotifySection(), 4) << "now 1 to 3 are one run";
}

TEST_F(NotifySections, BadStoredValuesReadAsDefaultsAndATwiceListedUrlKeepsItsLastRow)
{
    store(1, "http://a/", "not a date", "12x", "Maybe");
    TNotifySections s;
    s.Load();
    EXPECT_EQ(s.GetStoredLastUpdated("http://a/"), NullNotifyDate());
    EXPECT_EQ(s.GetStoredLastSize("http://a/"), 0);

    SaveNotifySections({{"http://new/", "01/01/01 01:01:01", "10", "No"},
                        {"http://new/", "02/02/02 02:02:02", "20", "Maybe"}});
    EXPECT_EQ(value(2, "Last_Size"), "20");
    EXPECT_EQ(value(2, "Frames"), "No");
    EXPECT_EQ(value(3, "URL"), "<absent>");
}

TEST_F(NotifySections, FillingAGapJoinsTheSectionsAfterItAndNewPagesGoPastThem)
{
    store(1, "http://a/");
    store(3, "http://b/", "03/03/03 03:03:03", "333", "Yes");
    store(4, "http://d/", "04/04/04 04:04:04", "444", "No");
    SaveNotifySections({{"http://c/", "-", "1", "No"},
                        {"http://e/", "-", "2", "No"},
                        {"http://b/", "05/05/05 05:05:05", "555", "No"},
                        {"", "-", "9", "No"}});
    EXPECT_EQ(value(2, "URL"), "http://c/");
    EXPECT_EQ(value(3, "URL"), "http://b/") << "b's section is not written over";
    EXPECT_EQ(value(3, "Last_Size"), "555") << "b is found once the gap is filled";
    EXPECT_EQ(value(4, "Last_Size"), "444");
    EXPECT_EQ(value(5, "URL"), "http://e/");
    EXPECT_EQ(value(6, "URL"), "<absent>") << "a row without a URL is not stored";
    TNotifySections s;
    s.Load();
    EXPECT_EQ(s.NextNotifySection(), 6);
    EXPECT_EQ(s.FindNotifySection("http://d/"), 4);
}

TEST_F(NotifySections, AUrlStoredTwiceIsAlwaysFoundInItsFirstSection)
{
    store(1, "http://other/");
    store(2, "http://twice/", "02/02/02 02:02:02", "222", "Yes");
    store(3, "http://twice/", "03/03/03 03:03:03", "333", "No");
    TNotifySections s;
    s.Load();
    EXPECT_EQ(s.FindNotifySection("http://twice/"), 2);
    EXPECT_EQ(s.GetStoredLastSize("http://twice/"), 222);
    EXPECT_EQ(s.GetStoredFrames("http://twice/"), "Yes");
    EXPECT_EQ(s.GetStoredLastUpdated("http://twice/"), StrToDateTime("02/02/02 02:02:02"));
    EXPECT_EQ(s.NextNotifySection(), 4);

    SaveNotifySections({{"http://twice/", "-", "999", "No"}});
    EXPECT_EQ(value(2, "Last_Size"), "999");
    EXPECT_EQ(value(3, "Last_Size"), "333");
    EXPECT_EQ(value(4, "URL"), "<absent>");
}

TEST_F(NotifySections, AFramePageAddressCannotForgeASection)
{
    const std::string forged = "http://h/a\r\n[Notify2]\r\nURL=http://forged/";
    SaveNotifySections({{forged, "-", "10", "No"}});
    TNotifySections s;
    s.Load();
    EXPECT_EQ(s.FindNotifySection(forged), 1);
    EXPECT_EQ(s.NextNotifySection(), 2);
    EXPECT_EQ(s.FindNotifySection("http://forged/"), -1);
}

TEST_F(NotifySections, ResetErasesUpToTheFirstEmptySection)
{
    for (int n = 1; n <= 5; ++n)
        store(n, "http://s" + std::to_string(n) + "/");
    store(7, "http://after-gap/");
    ResetNotifySections();
    for (int n = 1; n <= 5; ++n)
        EXPECT_FALSE(TRegIniFile(KLOMRegistryKey).SectionExists("Notify" + std::to_string(n)));
    EXPECT_EQ(value(7, "URL"), "http://after-gap/");
}

} // namespace
