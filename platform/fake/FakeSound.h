#pragma once
// Records the wave files asked for.
#include "platform/Desktop.h"

#include <string>
#include <vector>

namespace klom::fake {

class FakeSound : public platform::ISound {
public:
    void playWave(const std::string& path) override { played.push_back(path); }
    std::vector<std::string> played;
};

} // namespace klom::fake
