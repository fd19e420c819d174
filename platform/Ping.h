#pragma once
// ICMP echo ("ping") of an IPv4 host, and the name lookup before it. Nothing here blocks: each
// call starts its work and returns at once, and its answer comes later through the callback,
// from the event loop (never inside the call).
#include <functional>
#include <string>

namespace klom::platform {

struct EchoResult {
    bool replied = false; // a matching echo reply came within the time-out
    int dataSize = 0;     // bytes of echo data in the reply
    int timeMs = 0;       // from sending the request to the reply
    std::string error;    // why no reply counts, when replied is false
};

class IIcmpEcho {
public:
    virtual ~IIcmpEcho() = default;

    // Resolves host to a dotted IPv4 address. error 0 with the address, or a non-zero error
    // when the name cannot be resolved (or the lookup was cancelled). A new lookup replaces one
    // under way, whose callback then never comes.
    using LookupDone = std::function<void(int error, const std::string& address)>;
    virtual void dnsLookup(const std::string& host, LookupDone done) = 0;
    // Ends a lookup under way: its callback comes with a non-zero error. Nothing when idle.
    virtual void cancelDnsLookup() = 0;
    virtual bool lookupBusy() const = 0;

    // Sends one echo request of size bytes of data with the given time to live to a dotted
    // IPv4 address and waits, without blocking, for the reply or the time-out. done comes
    // exactly once. A request under way is cancelled first.
    using EchoDone = std::function<void(const EchoResult& result)>;
    virtual void ping(const std::string& address, int size, int ttl, int timeoutMs, EchoDone done) = 0;
    // Ends a request under way: its callback comes with "Request cancelled". Nothing when idle.
    virtual void cancelPing() = 0;
    virtual bool pingBusy() const = 0;
};

} // namespace klom::platform
