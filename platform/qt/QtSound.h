#pragma once
// Wave sounds on Qt Multimedia. One sound plays at a time: a new one cuts off the one still
// playing. A missing file, or a machine without a sound output, stays silent.
#include "platform/Desktop.h"

#include <memory>

class QSoundEffect;

namespace klom::qt {

class QtSound : public platform::ISound {
public:
    QtSound();
    ~QtSound() override;
    void playWave(const std::string& path) override;
    // The file last handed to the sound output (empty when nothing was played).
    std::string lastPlayed() const { return lastPlayed_; }

    // What the last playWave decided.
    enum class Outcome { None, Played, MissingFile, NoOutput };
    Outcome lastOutcome() const { return lastOutcome_; }

private:
    std::unique_ptr<QSoundEffect> effect_;
    std::string lastPlayed_;
    Outcome lastOutcome_ = Outcome::None;
};

} // namespace klom::qt
