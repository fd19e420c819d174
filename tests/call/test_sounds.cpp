// The sound events: each event's notes and wave file, the tune before the wave, the
// settings, and the charge sounds once per call.
#include "CallFixture.h"
#include "untSoundEvents.h"

namespace klom::test {
namespace {

// Reads the speaker's recording back as notes and sets the seven sound events together. In the
// settings 1 is the speaker, 2 the wave and 3 both.
class Sounds : public CallTest {
protected:
    // The notes the speaker played since the test began: frequency and length, from the
    // recorded tone changes (0 ends the last note).
    std::vector<typNote> notesPlayed() const
    {
        std::vector<typNote> notes;
        // A note lasts until the next tone change, so the last entry only closes the one before
        // it: 1047 at tick 0 and 0 at tick 100 give {1047, 100}. A note still sounding is left
        // out. Testing i + 1 against the size keeps an empty recording from wrapping the unsigned
        // count.
        for (std::size_t i = 0; i + 1 < speaker.tones.size(); ++i)
            if (speaker.tones[i].hz != 0)
                notes.push_back(
                    {speaker.tones[i].hz, int(speaker.tones[i + 1].tick - speaker.tones[i].tick)});
        return notes;
    }
    void setAll(int setting)
    {
        Settings.Sound_Event_WhenConnected = Settings.Sound_Event_WhenDisconnect = setting;
        Settings.Sound_Event_AutoWindowProcessed = Settings.Sound_Event_AtMinimumCharge = setting;
        Settings.Sound_Event_AtMaximumCharge = Settings.Sound_Event_NewMailNotification = setting;
        Settings.Sound_Event_AtAutoDisconnectStart = setting;
    }
};

std::vector<typNote> Times(int n, std::vector<typNote> notes)
{
    std::vector<typNote> all;
    for (int i = 0; i < n; ++i)
        all.insert(all.end(), notes.begin(), notes.end());
    return all;
}

TEST_F(Sounds, EachEventPlaysItsTuneThenItsWave)
{
    struct Case {
        std::string name;
        std::vector<typNote> notes;
        std::string wave;
    } cases[] = {
        {"WhenConnected", {{1047, 100}, {1109, 100}, {1175, 100}}, "whenconnected.wav"},
        {"WhenDisconnect", {{1175, 100}, {1109, 100}, {1047, 100}}, "whendisconnect.wav"},
        {"AutoWindowProcessed", {{250, 100}}, "autowindowprocessed.wav"},
        {"AtMinimumCharge", Times(5, {{2093, 100}, {1976, 100}, {1857, 100}}), "atminimumcharge.wav"},
        {"AtMaximumCharge", Times(5, {{2200, 100}, {2000, 100}}), "atmaximumcharge.wav"},
        {"NewMailNotification", Times(5, {{2250, 50}, {1800, 75}, {2500, 50}}), "newmailnotification.wav"},
        {"AtAutoDisconnectStart", Times(5, {{2500, 125}, {2000, 75}}), "atautodisconnectstart.wav"},
    };
    setAll(3);
    for (const auto& c : cases) {
        // Both recordings grow from case to case unless cleared.
        speaker.tones.clear();
        env.sound.played.clear();
        EXPECT_TRUE(PlaySoundEvent(c.name));
        // The tune does not hold the program: the call returns with the first note sounding.
        EXPECT_TRUE(SoundEventTunePlaying());
        EXPECT_TRUE(env.sound.played.empty()) << c.name << ": the wave waits for the tune";
        // Longer than the longest tune, which takes 5 x 300 = 1500 ms.
        env.clock.advance(5000);
        EXPECT_FALSE(SoundEventTunePlaying());
        EXPECT_EQ(notesPlayed(), c.notes) << c.name;
        EXPECT_EQ(speaker.tones.back().hz, 0u);
        ASSERT_EQ(env.sound.played.size(), 1u);
        EXPECT_EQ(env.sound.played[0], program + c.wave);
        int length = 0;
        for (const auto& n : c.notes)
            length += n.Duration;
        // notesPlayed leaves out silences, so a gap between two notes would pass the comparison
        // above. It shows here, as a span longer than the notes' lengths together.
        EXPECT_EQ(speaker.tones.back().tick - speaker.tones.front().tick, length) << c.name;
    }
}

// Settings 0 and 4 play nothing and return false. With 3 and no speaker the wave alone still
// counts as played.
TEST_F(Sounds, SettingChoosesSpeakerWaveBothOrNothing)
{
    struct Case {
        int setting;
        bool speakerPresent;
        std::size_t notes, waves;
        bool played;
    } cases[] = {
        {0, true, 0, 0, false}, {1, true, 3, 0, true},  {2, true, 0, 1, true},
        {3, true, 3, 1, true},  {3, false, 0, 1, true}, {4, true, 0, 0, false},
    };
    for (const auto& c : cases) {
        Settings.Sound_Event_WhenConnected = c.setting;
        speaker.present = c.speakerPresent;
        speaker.tones.clear();
        env.sound.played.clear();
        EXPECT_EQ(PlaySoundEvent("WhenConnected"), c.played);
        // Without a speaker the wave starts at once.
        if (!c.speakerPresent) {
            EXPECT_EQ(env.sound.played.size(), c.waves);
        }
        // Enough for the 300 ms tune and the wave that waits behind it.
        env.clock.advance(1000);
        EXPECT_EQ(notesPlayed().size(), c.notes) << c.setting;
        EXPECT_EQ(env.sound.played.size(), c.waves) << c.setting;
    }
}

TEST_F(Sounds, NamesAreComparedExactly)
{
    // All events are on, so only the name can be the cause of the silence.
    setAll(3);
    EXPECT_FALSE(PlaySoundEvent("whenconnected"));
    EXPECT_FALSE(PlaySoundEvent("Unknown"));
    // Leaves time for a late start: a wave waiting behind a tune would have played by now.
    env.clock.advance(1000);
    EXPECT_TRUE(speaker.tones.empty());
    EXPECT_TRUE(env.sound.played.empty());
}

TEST_F(Sounds, EventsDuringATuneFollowInTheirOrder)
{
    Settings.Sound_Event_WhenConnected = 3;
    Settings.Sound_Event_AutoWindowProcessed = 1;
    PlaySoundEvent("WhenConnected");
    // In the middle of the first note, which must still last its full 100 ms; the 250 Hz note
    // comes after the whole first tune.
    env.clock.advance(50);
    PlaySoundEvent("AutoWindowProcessed");
    env.clock.advance(1000);
    EXPECT_EQ(notesPlayed(), (std::vector<typNote>{{1047, 100}, {1109, 100}, {1175, 100}, {250, 100}}));
    EXPECT_EQ(env.sound.played.size(), 1u);
}

// At 0.001 a second the minimum of 0.05 is reached after 50 s and the maximum of 0.20 after 200 s.
// The checks fall about 20 s, 80 s and 260 s into each call.
TEST_F(Sounds, ChargeSoundsOncePerCall)
{
    FurtherDetailEntries[1] = {"Default", "Minimum Charge", "0.05"};
    FurtherDetailEntries[2] = {"Default", "Maximum Charge", "0.20"};
    CostingEntries[1] = {"Default", TimeOf(0, 0, 0), TimeOf(23, 59, 59), 127, 0.06, 0};
    Settings.Sound_Event_AtMinimumCharge = 2;
    Settings.Sound_Event_AtMaximumCharge = 2;
    Settings.Show_Cost = false; // the sounds follow the call's cost all the same
    start();
    // Counts from the start of the test, not of the call, so each call is expected to add one to
    // the number of calls before it.
    auto count = [&](const std::string& wave) {
        return std::count(env.sound.played.begin(), env.sound.played.end(), program + wave);
    };
    for (int call = 0; call < 2; ++call) {
        env.dialUp.connect("isp1");
        cycles(10); // 20 s: 0.02, inside the minimum
        EXPECT_EQ(count("atminimumcharge.wav"), call);
        env.clock.advance(60'000); // past 0.05
        EXPECT_EQ(count("atminimumcharge.wav"), call + 1);
        env.clock.advance(180'000); // capped at 0.20
        EXPECT_EQ(count("atmaximumcharge.wav"), call + 1);
        EXPECT_EQ(count("atminimumcharge.wav"), call + 1);
        env.dialUp.dropAll();
        // A cycle without a connection lets the monitor see that the call has ended, so that the
        // second call sounds afresh.
        cycles(1);
    }
}

TEST_F(Sounds, NoMinimumChargeNoMinimumSound)
{
    CostingEntries[1] = {"Default", TimeOf(0, 0, 0), TimeOf(23, 59, 59), 127, 0.06, 0};
    Settings.Sound_Event_AtMinimumCharge = 2;
    start();
    env.dialUp.connect("isp1");
    // About a minute of charges, 0.06 in all: a cost above zero must not be taken for passing a
    // minimum that is not set.
    cycles(30);
    EXPECT_TRUE(env.sound.played.empty());
    EXPECT_FALSE(monitor->MinimumChargeSoundPlayed);
}

} // namespace
} // namespace klom::test
