#pragma once
// Test double of the dial-up service: the test scripts the connections, the phone book, the
// counters, the speed and the address, and reads back the hang-ups that were asked for.
#include "platform/DialUp.h"
#include "platform/Services.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace klom::platform {

class FakeDialUp : public IDialUp {
public:
    // What the service answers; tests change these freely between checker cycles.
    std::vector<DialUpConnection> active;
    std::optional<std::vector<std::string>> entries = std::vector<std::string>{};
    bool statistics = true;
    ByteCounters bytes;
    std::uint32_t speed = 0;                        // bits per second for every connection without its own
    std::string address;                            // IPv4 address for every connection without its own
    std::map<std::uint64_t, std::uint32_t> speedOf; // by handle
    std::map<std::uint64_t, std::string> addressOf; // by handle
    // The clock tick at which each connection's process started, by handle (connect() notes
    // the tick of the clock service); a connection without one cannot tell its age.
    std::map<std::uint64_t, std::int64_t> startedAtTick;

    // Hang-up behaviour: whether the signal is "delivered", and whether the connection then
    // goes at once (the next checker cycle sees it gone, as with a real pppd).
    bool hangUpSucceeds = true;
    bool hangUpEndsConnection = true;
    std::vector<std::uint64_t> hangUps; // every handle asked to hang up, in order

    // Scripting helpers.
    DialUpConnection& connect(const std::string& entryName, const std::string& interfaceName = "ppp0",
                              ConnectionState state = ConnectionState::Connected)
    {
        DialUpConnection c;
        c.handle = nextHandle_++;
        c.entryName = entryName;
        c.interfaceName = state == ConnectionState::Connected ? interfaceName : std::string();
        c.state = state;
        if (services().clock)
            startedAtTick[c.handle] = services().clock->tickMs();
        active.push_back(c);
        return active.back();
    }
    void dropAll() { active.clear(); }
    // Adds traffic to the counters, which count whole in 64 bits as the kernel's do.
    void addTraffic(std::uint64_t received, std::uint64_t sent)
    {
        bytes.received += received;
        bytes.sent += sent;
    }
    bool connected() const
    {
        return std::any_of(active.begin(), active.end(),
                           [](const DialUpConnection& c) { return c.state == ConnectionState::Connected; });
    }

    // IDialUp
    std::vector<DialUpConnection> connections() override { return active; }
    bool hangUp(std::uint64_t handle) override
    {
        hangUps.push_back(handle);
        auto it = std::find_if(active.begin(), active.end(),
                               [handle](const DialUpConnection& c) { return c.handle == handle; });
        if (it == active.end() || !hangUpSucceeds)
            return false;
        if (hangUpEndsConnection)
            active.erase(it);
        return true;
    }
    std::optional<std::vector<std::string>> phoneBookEntries() override { return entries; }
    bool hasStatistics() override { return statistics; }
    ByteCounters counters() override { return statistics ? bytes : ByteCounters{}; }
    std::uint32_t connectSpeed(const DialUpConnection& connection) override
    {
        auto it = speedOf.find(connection.handle);
        return it != speedOf.end() ? it->second : speed;
    }
    std::string ipv4Address(const DialUpConnection& connection) override
    {
        auto it = addressOf.find(connection.handle);
        return it != addressOf.end() ? it->second : address;
    }
    std::optional<std::int64_t> connectionAgeMs(const DialUpConnection& connection) override
    {
        auto it = startedAtTick.find(connection.handle);
        if (it == startedAtTick.end() || !services().clock)
            return std::nullopt;
        return services().clock->tickMs() - it->second;
    }

private:
    std::uint64_t nextHandle_ = 1000;
};

} // namespace klom::platform
