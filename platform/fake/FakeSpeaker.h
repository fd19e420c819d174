#pragma once
// Test double of the PC speaker: records the tones set (0 = silence).
#include "platform/Desktop.h"

#include <vector>

namespace klom::fake {

class FakeSpeaker : public platform::ISpeaker {
public:
    bool present = true;
    std::vector<unsigned> tones;

    bool available() override { return present; }
    void setTone(unsigned hz) override { tones.push_back(hz >= 20 && hz <= 5000 ? hz : 0); }
};

} // namespace klom::fake
