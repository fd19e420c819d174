#pragma once
// ICMP echo answered by the test: it records every lookup and request, and the test answers
// them one by one (outside the calls, as the event loop would).
#include "platform/Ping.h"

#include <string>
#include <utility>
#include <vector>

namespace klom::fake {

class FakePing : public platform::IIcmpEcho {
public:
    struct Request {
        std::string address;
        int size = 0;
        int ttl = 0;
        int timeoutMs = 0;
    };

    void dnsLookup(const std::string& host, LookupDone done) override
    {
        lookups.push_back(host);
        lookupDone_ = std::move(done);
    }
    void cancelDnsLookup() override
    {
        ++lookupCancels;
        answerLookup(11001, "");
    }
    bool lookupBusy() const override { return static_cast<bool>(lookupDone_); }

    void ping(const std::string& address, int size, int ttl, int timeoutMs, EchoDone done) override
    {
        requests.push_back({address, size, ttl, timeoutMs});
        echoDone_ = std::move(done);
    }
    void cancelPing() override
    {
        ++pingCancels;
        platform::EchoResult cancelled;
        cancelled.error = "Request cancelled";
        answerPing(cancelled);
    }
    bool pingBusy() const override { return static_cast<bool>(echoDone_); }

    // Ends the lookup under way (nothing when none is).
    void answerLookup(int error, const std::string& address)
    {
        auto done = std::move(lookupDone_);
        lookupDone_ = nullptr;
        if (done)
            done(error, address);
    }
    // Ends the request under way with a reply, or with a failure.
    void reply(int dataSize, int timeMs)
    {
        platform::EchoResult r;
        r.replied = true;
        r.dataSize = dataSize;
        r.timeMs = timeMs;
        answerPing(r);
    }
    void fail(const std::string& error)
    {
        platform::EchoResult r;
        r.error = error;
        answerPing(r);
    }
    void answerPing(const platform::EchoResult& result)
    {
        auto done = std::move(echoDone_);
        echoDone_ = nullptr;
        if (done)
            done(result);
    }

    std::vector<std::string> lookups;
    std::vector<Request> requests;
    int lookupCancels = 0;
    int pingCancels = 0;

private:
    LookupDone lookupDone_;
    EchoDone echoDone_;
};

} // namespace klom::fake
