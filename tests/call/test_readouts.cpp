// The LCD read-outs: centring, the cost markers and colours, the transfer-rate trend, the
// lights, the selection of the read-outs and the tray-icon flashing.
#include "CallFixture.h"

namespace klom::test {
namespace {

using Readouts = CallTest;

// The blanks on the left are half of the room left over, rounded down, and nothing is added on the
// right. With the setting at 3, CALL gets two and NO CALL one, as on an LCD of nine characters: (9
// - 4) / 2 = 2 and (9 - 7) / 2 = 1.
TEST_F(Readouts, DisplayTextCentresWithLeadingBlanks)
{
    struct Case {
        int numberOfCharacters;
        std::string text, caption;
    } cases[] = {
        {5, "12345678", " 12345678"},          // 11 characters: one blank
        {5, "1234567890123", "1234567890123"}, // longer than the LCD: none
        {3, "CALL", "  CALL"},
        {3, "NO CALL", " NO CALL"},
        {0,
         "\xC2\xA3"
         "0.12",
         "£0.12"}, // a UTF-8 symbol counts as one character
    };
    start();
    for (const auto& c : cases) {
        // Changed after start(), so the cases hold only while DisplayText reads the setting on
        // each call.
        Settings.Number_Of_Characters = c.numberOfCharacters;
        monitor->DisplayText(c.text, 7);
        EXPECT_EQ(view.caption(), c.caption) << c.text;
        EXPECT_EQ(view.texts.back().colour, 7u);
    }
}

// Once seconds are charged, * for the minimum or ^ for the maximum stands on both sides of the
// figure, along with that charge's colour. This takes both the applied flag and the matching
// Indicate switch; with the switch off, the plain figure appears in the costs colour.
TEST_F(Readouts, CostMarkersAndColours)
{
    Settings.Color_LED_Costs = 1;
    Settings.Color_LED_Minimum = 2;
    Settings.Color_LED_Maximum = 3;
    struct Case {
        bool minimum, perSecond, maximum, indicateMin, indicateMax, including;
        std::string text;
        unsigned colour;
    } cases[] = {
        // still inside the free minutes: zero, in the minimum colour when it applies
        {true, false, false, true, true, false,
         "\xC2\xA3"
         "0.00",
         2},
        {false, false, false, true, true, false,
         "\xC2\xA3"
         "0.00",
         1},
        {true, true, false, true, true, false,
         "*\xC2\xA3"
         "1.25*",
         2},
        {true, true, false, false, true, false,
         "\xC2\xA3"
         "1.25",
         1},
        {false, true, true, true, true, false,
         "^\xC2\xA3"
         "1.25^",
         3},
        {false, true, true, true, false, false,
         "\xC2\xA3"
         "1.25",
         1},
        {false, true, false, true, true, true,
         "\xC2\xA3"
         "1.00",
         1}, // the discounted figure
    };
    for (const auto& c : cases) {
        Settings.Indicate_Minimum_Charge = c.indicateMin;
        Settings.Indicate_Maximum_Charge = c.indicateMax;
        Settings.Show_Cost_Including_Discount = c.including;
        // The two figures differ, so the text shows which was taken. With Per_Second_Charged false
        // it reads 0.00 although the record holds 1.25.
        typCostResult cost{};
        cost.Cost_Excluding_Discount = 1.25;
        cost.Cost_Including_Discount = 1.0;
        cost.Minimum_Charge_Applied = c.minimum;
        cost.Per_Second_Charged = c.perSecond;
        cost.Maximum_Charge_Applied = c.maximum;
        const auto r = CostReadout(cost);
        EXPECT_EQ(r.Text, c.text);
        EXPECT_EQ(r.Colour, c.colour) << c.text;
    }
}

// Against the previous rate, 4 per cent either way still reads as =, and 6 per cent as + or -. A
// previous rate of 0 becomes 1.0 in the caller's variable when the current rate is not 0; with
// both at 0 it stays 0.
TEST_F(Readouts, TransferRateTrend)
{
    struct Case {
        double current, previous;
        std::string text;
        double previousAfter;
    } cases[] = {
        {2.0, 0.0, "+2.00K/s", 1.0},  // against 1.0: 100 per cent
        {1.04, 1.0, "=1.04K/s", 1.0}, // 4 per cent
        {1.06, 1.0, "+1.06K/s", 1.0}, {0.94, 1.0, "-0.94K/s", 1.0},
        {0.96, 1.0, "=0.96K/s", 1.0}, {0.5, 0.5, "=0.50K/s", 0.5},
        {0.0, 0.0, "=0.00K/s", 0.0},  {0.5, 0.0, "=0.50K/s", 1.0}, // less than the 1.0 that stands for 0
    };
    for (const auto& c : cases) {
        // A copy, because TransferRateText may write to its second argument and the case is const.
        double previous = c.previous;
        EXPECT_EQ(TransferRateText(c.current, previous, 0), c.text);
        EXPECT_EQ(previous, c.previousAfter) << c.text;
    }
}

TEST_F(Readouts, LightsAndTheirCounters)
{
    struct Case {
        std::uint32_t sent, received;
        LightGlyph glyph;
    } cases[] = {
        {0, 0, LightNone},   {10, 0, LightSent},  {10, 20, LightReceived},
        {11, 21, LightBoth}, {11, 21, LightNone},
    };
    std::uint32_t lastSent = 0, lastReceived = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(TransmitReceiveGlyph(c.sent, c.received, lastSent, lastReceived), c.glyph);
        // The test carries the counters forward itself, so each case is judged against the one
        // before and their order matters: 11 and 21 light both the first time and neither the
        // second.
        lastSent = c.sent;
        lastReceived = c.received;
    }
    // In a call the first update shows both: the counters start from 0.
    start();
    env.dialUp.addTraffic(100, 100);
    env.dialUp.connect("isp1");
    cycles(1);
    env.clock.advance(Settings.Interval_Transmit_Receive);
    EXPECT_EQ(view.lights.back(), LightBoth);
    env.clock.advance(Settings.Interval_Transmit_Receive);
    EXPECT_EQ(view.lights.back(), LightNone);
    // addTraffic takes the received bytes first and the sent bytes second, hence the sent light
    // for (0, 5).
    env.dialUp.addTraffic(0, 5);
    env.clock.advance(Settings.Interval_Transmit_Receive);
    EXPECT_EQ(view.lights.back(), LightSent);
}

// Only bytes sent during the call may enter the sample. The 1,000,000 and 500,000 are received
// bytes, and the 7,000 were sent before the call; counting those too would give 17,240 / 1024 / 5,
// about 3.37, in place of 2.0.
TEST_F(Readouts, RateSamplesCountTheChosenDirection)
{
    Settings.Data_DTR = 1; // sent only
    start();
    env.dialUp.addTraffic(1'000'000, 7'000);
    env.dialUp.connect("isp1");
    cycles(1);
    env.dialUp.addTraffic(500'000, 10'240);
    env.clock.advance(Settings.Interval_DTR);
    EXPECT_DOUBLE_EQ(monitor->CurrentRate, 10'240 / 1024.0 / 5.0);
    EXPECT_DOUBLE_EQ(monitor->PreviousRate, 0.0);
    // No traffic in this interval: the sample is 0 and the former 2.0 moves to PreviousRate.
    env.clock.advance(Settings.Interval_DTR);
    EXPECT_DOUBLE_EQ(monitor->CurrentRate, 0.0);
    EXPECT_DOUBLE_EQ(monitor->PreviousRate, 2.0);
}

TEST_F(Readouts, ElapsedTime)
{
    struct Case {
        double seconds;
        std::string text;
    } cases[] = {{332, "00h05m32s"}, {3600 * 25 + 61, "01h01m01s"}, {0, "00h00m00s"}, {86399, "23h59m59s"}};
    // The function takes days. The factor is slightly below 1 / 86400, so a product can fall just
    // short of its whole second, yet 332 must read 32 seconds and not 31. Whole days drop out:
    // 90,061 seconds show as 01h01m01s.
    for (const auto& c : cases)
        EXPECT_EQ(ElapsedTimeText(c.seconds * 0.00001157407407), c.text) << c.seconds;
}

// The items go round in a fixed order (0 time, 1 cost, 2 cost per minute, 3 rate, 4 data), passing
// over those switched off. The last number in each list shows the wrap to the first; a lone item
// follows itself.
TEST_F(Readouts, SelectionFollowsTheSwitches)
{
    struct Case {
        bool time, cost, perMinute, rate, data;
        std::vector<int> shown; // items shown by the display changer, in order
    } cases[] = {
        {false, false, false, false, true, {4, 4, 4}},
        {true, false, true, false, true, {0, 2, 4, 0}},
        {false, true, false, true, false, {1, 3, 1}},
    };
    for (const auto& c : cases) {
        Settings.Show_Time = c.time;
        Settings.Show_Cost = c.cost;
        Settings.Show_CostPerMinute = c.perMinute;
        Settings.Show_DTR = c.rate;
        Settings.Show_Data_Transferred = c.data;
        TCallMonitor m(view);
        m.SelectFirstDisplayItem();
        for (int expected : c.shown) {
            EXPECT_EQ(m.DisplayItem, expected);
            m.SelectNextDisplayItem();
        }
    }
}

TEST_F(Readouts, EveryReadoutOffKeepsCall)
{
    Settings.Show_Time = Settings.Show_Cost = Settings.Show_CostPerMinute = false;
    Settings.Show_DTR = Settings.Show_Data_Transferred = false;
    start();
    env.dialUp.connect("isp1");
    cycles(5);
    EXPECT_EQ(view.caption(), "  CALL");
    // With no item to alternate, the display timer has no work and stays off.
    EXPECT_FALSE(monitor->timerDisplay->enabled());
}

TEST_F(Readouts, CostPerMinuteAndDataTransferred)
{
    CostingEntries[1] = {"Default", TimeOf(0, 0, 0), TimeOf(23, 59, 59), 127, 0.06, 0};
    Settings.Show_Time = Settings.Show_Cost = Settings.Show_DTR = false;
    Settings.Show_CostPerMinute = Settings.Show_Data_Transferred = true;
    start();
    env.dialUp.addTraffic(5000, 0); // before the call: not counted
    env.dialUp.connect("isp1");
    cycles(1);
    // 1,536 / 1024 = 1.50; with the earlier 5,000 bytes it would read 6.38.
    env.dialUp.addTraffic(1536, 0);
    env.clock.advance(Settings.Interval_Display_Changer);
    EXPECT_EQ(view.caption(), " \xC2\xA3"
                              "0.06/m");
    EXPECT_EQ(view.texts.back().colour, unsigned(Settings.Color_LED_Cost_Per_Minute));
    env.clock.advance(Settings.Interval_Display_Changer);
    EXPECT_EQ(view.caption(), " 1.50KB");
}

TEST_F(Readouts, IconFlashesWhileTheMinimumChargeApplies)
{
    FurtherDetailEntries[1] = {"Default", "Minimum Charge", "0.10"};
    CostingEntries[1] = {"Default", TimeOf(0, 0, 0), TimeOf(23, 59, 59), 127, 0.06, 0};
    Settings.Flash_Icon_Minimum = true;
    start();
    env.dialUp.connect("isp1");
    cycles(1);
    // Drops the icons shown up to the call's first cycle, so the list below holds one flash for
    // each of the four cycles.
    view.icons.clear();
    cycles(4); // 0.001 a second: the minimum applies for 100 s
    EXPECT_EQ(view.icons, (std::vector<TrayIcon>{TrayIconMinimumCharge, TrayIconNormal, TrayIconMinimumCharge,
                                                 TrayIconNormal}));
    cycles(1); // the flashing left the minimum-charge icon up
    ASSERT_EQ(view.icons.back(), TrayIconMinimumCharge);
    env.clock.advance(120'000); // past the minimum: the normal icon returns at once
    EXPECT_EQ(view.icons.back(), TrayIconNormal);
    // Past the minimum the icon must not be set again, not even to the same one, so the count
    // stays put.
    const auto shown = view.icons.size();
    cycles(3);
    EXPECT_EQ(view.icons.size(), shown);
    env.dialUp.dropAll();
    cycles(1);
    EXPECT_EQ(view.icons.back(), TrayIconNormal);
    EXPECT_TRUE(IconFlashToggle);
}

} // namespace
} // namespace klom::test
