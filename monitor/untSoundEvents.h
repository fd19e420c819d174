#pragma once
// The seven sound events. Each can sound a short tune on the PC speaker, play a wave file
// from the program folder ("<event name in lower case>.wav"), or both, the tune first and
// then the wave file, as its setting says (0 none, 1 speaker, 2 wave, 3 both).
//
// A tune never holds the program: without a speaker device it is skipped at once; with one,
// its notes are played in order from a clock timer, and a wave file of the same event starts
// after the last note. Events raised while a tune plays follow it in their order.
#include <string>
#include <vector>

struct typNote {
    unsigned Frequency = 0; // Hz
    int Duration = 0;       // ms
    bool operator==(const typNote&) const = default;
};

// The tune of an event; empty for a name that is none of the seven (compared exactly).
std::vector<typNote> SoundEventTune(const std::string& name);
// The event's setting (0 none, 1 speaker, 2 wave, 3 both); 0 for an unknown name.
int SoundEventSetting(const std::string& name);
// The event's wave file name: the event name in lower case followed by ".wav".
std::string SoundEventWaveFile(const std::string& name);
// Announces the event as its setting asks; true when it played anything.
bool PlaySoundEvent(const std::string& name);
// Whether a tune is still being played (tests, and the program's end).
bool SoundEventTunePlaying();
