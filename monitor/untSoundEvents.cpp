/*
 * Turns a named event into speaker notes, a wave file or both, and plays them without blocking the
 * caller. PlaySoundEvent looks up tune and setting, builds a list of steps and hands it to the one
 * shared TTunePlayer. The player keeps a single queue, so events raised close together are heard
 * one after another. It moves on by a timer that is armed anew for each note.
 */
#include "untSoundEvents.h"

#include <deque>
#include <memory>

#include "platform/Services.h"
#include "untGlobal.h"

using klom::platform::services;

namespace {

// The notes of one round stay in order: 5 rounds of 3 notes give 15 entries.
std::vector<typNote> Repeat(int times, std::initializer_list<typNote> notes)
{
    std::vector<typNote> tune;
    for (int i = 0; i < times; ++i)
        tune.insert(tune.end(), notes.begin(), notes.end());
    return tune;
}

// One step of what the speaker and the sound device are asked to do, in order.
struct typSoundStep {
    typNote Note;     // a note, unless Wave is set
    std::string Wave; // a wave file to start
};

// Plays the queued steps from a clock timer: each note sounds for its duration, then the
// next step follows; a wave file starts when its turn comes and the queue goes on at once.
class TTunePlayer {
public:
    // Only an idle player is started here, and its first step begins before Add returns. While a
    // note sounds, the new steps just wait in the queue, since calling Next would cut that note
    // short.
    void Add(std::vector<typSoundStep> steps)
    {
        if (!clock_)
            clock_ = services().clock;
        for (auto& s : steps)
            queue_.push_back(std::move(s));
        if (!playing_)
            Next();
    }
    bool Playing() const { return playing_; }
    // Back to silence with nothing queued (the global reset between tests).
    void Reset()
    {
        queue_.clear();
        playing_ = false;
        timer_.reset();
        clock_ = nullptr;
    }

private:
    // Created with the first note, so a queue of wave files alone needs no timer.
    void EnsureTimer()
    {
        if (timer_)
            return;
        timer_ = clock_->createTimer();
        timer_->setOnTimer([this] { Next(); });
    }
    // Runs through the queue until a note has to sound, then returns and is called again by the
    // timer. With WhenConnected at setting 3, 1047 Hz starts at once, 1109 Hz after 100 ms and
    // 1175 Hz after 200 ms; after 300 ms the same call starts the wave file and, if nothing else
    // is queued, silences the speaker.
    void Next()
    {
        while (!queue_.empty()) {
            // Moved out before pop_front, which destroys the front element.
            typSoundStep step = std::move(queue_.front());
            queue_.pop_front();
            if (!step.Wave.empty()) {
                if (services().sound)
                    services().sound->playWave(step.Wave);
                continue;
            }
            auto* speaker = services().speaker;
            if (!speaker)
                continue;
            EnsureTimer();
            speaker->setTone(step.Note.Frequency);
            playing_ = true;
            // A duration of zero or less becomes 1 ms, so the timer always gets a positive
            // interval.
            timer_->setInterval(step.Note.Duration > 0 ? step.Note.Duration : 1);
            timer_->setEnabled(true);
            return;
        }
        // Only a player that has sounded a note resets the tone; wave files alone leave the
        // speaker untouched.
        if (playing_ && services().speaker)
            services().speaker->setTone(0);
        playing_ = false;
        if (timer_)
            timer_->setEnabled(false);
    }

    std::deque<typSoundStep> queue_;
    klom::platform::IClock* clock_ = nullptr;
    std::unique_ptr<klom::platform::ITimer> timer_;
    bool playing_ = false;
};

// Created on first use, so it does not depend on the order in which static objects are
// initialised.
TTunePlayer& Player()
{
    static TTunePlayer player;
    return player;
}

// The variable exists for its initialiser, which registers the reset before the program's main
// code runs.
const bool registered = RegisterGlobalReset([] { Player().Reset(); });

bool SpeakerAvailable()
{
    return services().speaker && services().speaker->available();
}

} // namespace

std::vector<typNote> SoundEventTune(const std::string& name)
{
    if (name == "WhenConnected")
        return {{1047, 100}, {1109, 100}, {1175, 100}};
    if (name == "WhenDisconnect")
        return {{1175, 100}, {1109, 100}, {1047, 100}};
    if (name == "AutoWindowProcessed")
        return {{250, 100}};
    if (name == "AtMinimumCharge")
        return Repeat(5, {{2093, 100}, {1976, 100}, {1857, 100}});
    if (name == "AtMaximumCharge")
        return Repeat(5, {{2200, 100}, {2000, 100}});
    if (name == "NewMailNotification")
        return Repeat(5, {{2250, 50}, {1800, 75}, {2500, 50}});
    if (name == "AtAutoDisconnectStart")
        return Repeat(5, {{2500, 125}, {2000, 75}});
    return {};
}

// Returns the stored number unchecked; PlaySoundEvent rejects values outside 1 to 3.
int SoundEventSetting(const std::string& name)
{
    if (name == "WhenConnected")
        return Settings.Sound_Event_WhenConnected;
    if (name == "WhenDisconnect")
        return Settings.Sound_Event_WhenDisconnect;
    if (name == "AutoWindowProcessed")
        return Settings.Sound_Event_AutoWindowProcessed;
    if (name == "AtMinimumCharge")
        return Settings.Sound_Event_AtMinimumCharge;
    if (name == "AtMaximumCharge")
        return Settings.Sound_Event_AtMaximumCharge;
    if (name == "NewMailNotification")
        return Settings.Sound_Event_NewMailNotification;
    if (name == "AtAutoDisconnectStart")
        return Settings.Sound_Event_AtAutoDisconnectStart;
    return 0;
}

// Changes only the letters A to Z, independent of the locale: "AtMinimumCharge" gives
// "atminimumcharge.wav".
std::string SoundEventWaveFile(const std::string& name)
{
    std::string file = name;
    for (char& c : file)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return file + ".wav";
}

bool PlaySoundEvent(const std::string& name)
{
    const auto tune = SoundEventTune(name);
    const int setting = SoundEventSetting(name);
    if (tune.empty() || setting < 1 || setting > 3)
        return false;
    std::vector<typSoundStep> steps;
    // Without an available speaker the notes are not queued at all, so at setting 3 the wave file
    // does not wait for a silent tune.
    if ((setting == 1 || setting == 3) && SpeakerAvailable())
        for (const auto& note : tune)
            steps.push_back({note, {}});
    // Added after the notes, which is what makes the wave file follow the tune at setting 3.
    if (setting == 2 || setting == 3) {
        const std::string folder = services().folders ? services().folders->programFolder() : std::string();
        steps.push_back({{}, folder + SoundEventWaveFile(name)});
    }
    Player().Add(std::move(steps));
    return true;
}

bool SoundEventTunePlaying()
{
    return Player().Playing();
}
