#include "untCallMonitor.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/Services.h"
#include "untAutoDisconnect.h"
#include "untAutoWindows.h"
#include "untSoundEvents.h"

using klom::platform::ConnectionState;
using klom::platform::DialUpConnection;
using klom::platform::services;

namespace {

// Slightly less than one second as a fraction of a day; the call start and the elapsed time
// are computed with it.
constexpr double kSecondInDays = 0.00001157407407;

// Runs a timer handler; an exception that leaves it goes to the application-wide handler.
template <typename F> void Guarded(F&& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        klom::platform::ReportFatal(e.what());
    }
}

// Keeps the last two digits: 7 gives "07" and 123 gives "23". The caller must pass a number that
// is not negative.
std::string TwoDigits(std::int64_t n)
{
    std::string s(2, '0');
    s[0] = static_cast<char>('0' + (n / 10) % 10);
    s[1] = static_cast<char>('0' + n % 10);
    return s;
}

std::string Decimal(std::int64_t n)
{
    return std::to_string(n); // integers only: not locale-dependent
}

// The item numbers are also the rotation order on the LCD. They must agree with the switch in
// timerDisplayTimer and with the count of 5 used by the loops that walk the items.
bool ReadoutEnabled(int item)
{
    switch (item) {
    case 0:
        return Settings.Show_Time;
    case 1:
        return Settings.Show_Cost;
    case 2:
        return Settings.Show_CostPerMinute;
    case 3:
        return Settings.Show_DTR;
    case 4:
        return Settings.Show_Data_Transferred;
    }
    return false;
}

// The zone's offset from UTC now, in whole seconds (the two clocks are read one after the
// other).
int UtcOffsetSecondsNow()
{
    auto& clock = *services().clock;
    return static_cast<int>(std::lround((clock.now() - clock.nowUtc()) * 86400.0));
}

// The same in days.
double UtcOffsetNow()
{
    return static_cast<double>(UtcOffsetSecondsNow()) / 86400.0;
}

// Whether the checkpoint, as the run that watched the call left it, shows the call past the
// applications delay since its detection: the applications ran in that run. (For a checkpoint
// that does not say whether they were started.)
bool ApplicationsDelayPassed(const typCallCheckpoint& checkpoint)
{
    const double secondsSinceDetection =
        (checkpoint.Finish - checkpoint.Start) * 86400.0 -
        static_cast<double>(HandshakingAdjustmentMs(GetHandshakingAdjustment(checkpoint.Connectoid_Name))) /
            1000.0;
    return secondsSinceDetection >= Settings.Applications_Delay + 1;
}

// The charge sounds whose moment had passed by the checkpoint, as the run that watched the call
// left it: they were heard in that run. (For a checkpoint that does not say which were played.)
typCheckpointChargeSounds ChargeSoundsPassed(const typCallCheckpoint& checkpoint)
{
    typCostResult cost{};
    CalculateCost(checkpoint.Connectoid_Name, cost, checkpoint.Start, checkpoint.Finish);
    return {GetMinimumCharge(checkpoint.Connectoid_Name) != 0.0 && !cost.Minimum_Charge_Applied,
            GetMaximumCharge(checkpoint.Connectoid_Name) != 0.0 && cost.Maximum_Charge_Applied};
}

// How far the boot-time tick is ahead of the tick: it grows only while the machine sleeps.
std::int64_t AsleepMs()
{
    auto& clock = *services().clock;
    return clock.bootTickMs() - clock.tickMs();
}

bool AnyReadoutEnabled()
{
    for (int i = 0; i < 5; ++i)
        if (ReadoutEnabled(i))
            return true;
    return false;
}

} // namespace

// Read-out helpers ---------------------------------------------------------------------------

LightGlyph TransmitReceiveGlyph(std::uint64_t sent, std::uint64_t received, std::uint64_t lastSent,
                                std::uint64_t lastReceived)
{
    const bool sentMoved = sent != lastSent;
    const bool receivedMoved = received != lastReceived;
    if (sentMoved && receivedMoved)
        return LightBoth;
    if (sentMoved)
        return LightSent;
    if (receivedMoved)
        return LightReceived;
    return LightNone;
}

// Puts a trend sign before the rate by comparing it with the previous one. From 10 to 12 is a
// change of 20 percent and shows "+"; from 10 to 10.4 is 4 percent and shows "=".
std::string TransferRateText(double current, double& previous, int places)
{
    double change = 0.0;
    char trend = '=';
    if (current > previous) {
        // Avoids a division by zero when traffic starts. The 1.0 goes back into the caller's
        // variable. A rate of 3.0 after 0 then counts as a rise of 200 percent and shows "+",
        // while 0.5 gives -50 and ends as "=" below.
        if (previous == 0.0)
            previous = 1.0;
        change = (current / previous - 1.0) * 100.0;
        trend = '+';
    } else if (current < previous) {
        change = (1.0 - current / previous) * 100.0;
        trend = '-';
    }
    // Swings of up to 5 percent count as steady, which keeps the sign from flickering with small
    // variations.
    if (change <= 5.0)
        trend = '=';
    return std::string(1, trend) + FormatNumber(places, current) + "K/s";
}

typCostReadout CostReadout(const typCostResult& cost)
{
    const double c =
        Settings.Show_Cost_Including_Discount ? cost.Cost_Including_Discount : cost.Cost_Excluding_Discount;
    const int places = Settings.Decimal_Places_Display;
    typCostReadout r;
    // The maximum is tested before the free minutes, so a call with the maximum applied shows its
    // charge even if Per_Second_Charged is false. The "^" and "*" marks appear only when the
    // matching Indicate setting is on.
    if (cost.Maximum_Charge_Applied)
        r.Text = Settings.Indicate_Maximum_Charge ? "^" + FormatCurrencyValue(places, c) + "^"
                                                  : FormatCurrencyValue(places, c);
    else if (!cost.Per_Second_Charged)
        r.Text = FormatCurrencyValue(places, 0.0); // the free minutes still run
    else if (cost.Minimum_Charge_Applied && Settings.Indicate_Minimum_Charge)
        r.Text = "*" + FormatCurrencyValue(places, c) + "*";
    else
        r.Text = FormatCurrencyValue(places, c);

    // The colour is chosen separately from the text and tests the minimum first, so the two chains
    // have to be read, and changed, each on its own.
    if (cost.Minimum_Charge_Applied && Settings.Indicate_Minimum_Charge)
        r.Colour = static_cast<unsigned>(Settings.Color_LED_Minimum);
    else if (cost.Maximum_Charge_Applied && Settings.Indicate_Maximum_Charge)
        r.Colour = static_cast<unsigned>(Settings.Color_LED_Maximum);
    else
        r.Colour = static_cast<unsigned>(Settings.Color_LED_Costs);
    return r;
}

std::int64_t HandshakingAdjustmentMs(double seconds)
{
    // A hand-edited figure can be anything; beyond ten days (twice what a call may last
    // before it is reported lost) it means nothing more, and the conversion to a count must
    // stay in range.
    constexpr double kLimit = 10.0 * 86400.0;
    // std::clamp would hand a NaN through unchanged, and converting a NaN to an integer is
    // undefined.
    if (std::isnan(seconds))
        return 0;
    // Seconds become whole milliseconds, cut towards zero: 12.5 gives 12500, and 2000000 is held
    // at 864000 seconds, giving 864000000. A negative figure stays negative.
    return static_cast<std::int64_t>(std::trunc(std::clamp(seconds, -kLimit, kLimit) * 1000.0));
}

// The slower the checker, the fewer busy cycles are asked for, so the time needed stays similar: 2
// cycles at 3000 ms and 3 cycles at 2000 ms both span about 6 seconds, 4 cycles at 1000 ms about
// 4.
int GetActivityThreshold(int checkerIntervalMs)
{
    if (checkerIntervalMs > 2500)
        return 2;
    if (checkerIntervalMs >= 1500)
        return 3;
    return 4;
}

std::string ElapsedTimeText(double span)
{
    // As the time of day of the span: whole milliseconds, the hours modulo 24.
    const double fraction = span - std::trunc(span);
    std::int64_t ms = std::llround(std::fabs(fraction) * 86400000.0);
    // Rounding a fraction just below 1 can yield exactly 86400000, which would print as 24h; the
    // modulo turns it into 00h.
    ms %= 86400000;
    // Part seconds are dropped. A span of 3725.9 seconds gives 3725 and is shown as "01h02m05s"; a
    // span of 1.5 days is shown as "12h00m00s".
    const std::int64_t seconds = ms / 1000;
    return TwoDigits(seconds / 3600) + "h" + TwoDigits(seconds / 60 % 60) + "m" + TwoDigits(seconds % 60) +
           "s";
}

// The monitor --------------------------------------------------------------------------------

TCallMonitor::TCallMonitor(ICallView& view) : view_(view)
{
    // The clock service must be in place before a monitor is constructed, since it is used here
    // without a test. The handlers below capture this, so the monitor has to stay at one address
    // while its timers exist.
    auto& clock = *services().clock;
    timerChecker = clock.createTimer();
    timerCost = clock.createTimer();
    timerDisplay = clock.createTimer();
    timerDTR = clock.createTimer();
    timerTransmitReceive = clock.createTimer();
    timerApplications = clock.createTimer();
    timerChecker->setOnTimer([this] { Guarded([this] { timerCheckerTimer(); }); });
    timerCost->setOnTimer([this] { Guarded([this] { timerCostTimer(); }); });
    timerDisplay->setOnTimer([this] { Guarded([this] { timerDisplayTimer(); }); });
    timerDTR->setOnTimer([this] { Guarded([this] { timerDTRTimer(); }); });
    timerTransmitReceive->setOnTimer([this] { Guarded([this] { timerTransmitReceiveTimer(); }); });
    timerApplications->setOnTimer([this] { Guarded([this] { timerApplicationsTimer(); }); });
    // The default way to show the dialog. FireAutoDisconnect calls whatever is stored here and
    // skips the call if it is empty.
    OpenAutoDisconnectDialog = [this] { TfrmAutoDisconnect::Open(*this); };
}

TCallMonitor::~TCallMonitor() = default;

std::string TCallMonitor::ProgramFolder() const
{
    // Callers append names directly, so a folder that is not empty must end with a separator.
    // Without a folder service the result is empty and such paths become relative.
    return services().folders ? services().folders->programFolder() : std::string();
}

void TCallMonitor::Start()
{
    IconFlashToggle = true;
    CurrentRate = 0.0;
    PreviousRate = 0.0;
    Connected = false;
    view_.SetTrayIcon(TrayIconNormal);
    SetTrayHint("KLOM - [Not Connected]");
    SetLights(LightNone);
    DisplayText("NO CALL", static_cast<unsigned>(Settings.Color_LED_Idle));
    view_.SetTrayVisible(!Settings.Hide_Tray_Icon);
    ApplyTimerIntervals();
    asleepAtLastCycle_ = AsleepMs();
    timerChecker->setEnabled(true);
}

void TCallMonitor::ApplyTimerIntervals()
{
    timerChecker->setInterval(Settings.Interval_Call_Checker);
    timerCost->setInterval(Settings.Interval_Calculate_Cost);
    timerDisplay->setInterval(Settings.Interval_Display_Changer);
    timerDTR->setInterval(Settings.Interval_DTR);
    timerTransmitReceive->setInterval(Settings.Interval_Transmit_Receive);
    // The extra second keeps the interval above zero: a delay of 0 gives 1000 ms, a delay of 5
    // gives 6000 ms.
    timerApplications->setInterval((Settings.Applications_Delay + 1) * 1000);
}

void TCallMonitor::ApplySettings()
{
    ApplyTimerIntervals();
    // During a call the icon stays visible even when the setting hides it.
    view_.SetTrayVisible(Connected || !Settings.Hide_Tray_Icon);
    // Disconnect writes this copy back into the setting. Without the refresh, a limit changed
    // during a call would be undone when the call ends.
    SavedAutoDisconnect = Settings.Auto_Disconnect;
}

void TCallMonitor::SetTrayHint(const std::string& hint)
{
    // The hint changes rarely; the tray host is told only when it does.
    if (trayHintSet_ && hint == trayHint_)
        return;
    trayHint_ = hint;
    // Makes the first hint go out even if it equals the initial value of trayHint_.
    trayHintSet_ = true;
    view_.SetTrayHint(hint);
}

void TCallMonitor::SetLights(LightGlyph glyph)
{
    // Four times a second: the LCD is redrawn only when the light changes.
    const auto colour = static_cast<unsigned>(Settings.Color_LED_Lights);
    if (lightsSet_ && glyph == lights_ && colour == lightsColour_)
        return;
    // As with the tray hint, the mark lets the first call through even when glyph and colour
    // happen to equal the initial values.
    lightsSet_ = true;
    lights_ = glyph;
    lightsColour_ = colour;
    view_.SetLights(glyph, colour);
}

void TCallMonitor::DisplayText(const std::string& text, unsigned colour)
{
    const int characters = Settings.Number_Of_Characters + 6;
    // Centres the text with leading spaces: a setting of 10 makes a field of 16, so the 4
    // characters of "CALL" get 6 spaces. The cast to int keeps the difference signed; a text
    // longer than the field gives zero or less and gets no padding.
    const int pad = (characters - static_cast<int>(Utf8Length(text))) / 2;
    view_.SetDigitalText(std::string(pad > 0 ? static_cast<std::size_t>(pad) : 0, ' ') + text, colour);
}

double TCallMonitor::GetCallStartTime()
{
    // Now less the whole seconds the tick has counted since the start. Taken afresh, that
    // moves by up to a second between two calls (Now has milliseconds, the subtraction whole
    // seconds), and every pricing of a long call would start over. So the start found first
    // is kept while the wall clock agrees with the tick; a step of the clock (the time set
    // anew) takes the start anew, so the call's length stays the tick's. The tick goes on
    // while the machine sleeps, and the call's own now ignores a change of summer time:
    // neither is a step.
    const std::int64_t seconds = (services().clock->bootTickMs() - CallStartMilliseconds) / 1000;
    const double fresh = CallNow() - static_cast<double>(seconds) * kSecondInDays;
    if (!CallStartTimeKnown || std::fabs(fresh - CallStartTime) > 2.0 * kSecondInDays) {
        CallStartTime = fresh;
        CallStartTimeKnown = true;
    }
    return CallStartTime;
}

double TCallMonitor::CallNow()
{
    return services().clock->nowUtc() + CallStartUtcOffset;
}

void TCallMonitor::PlaySoundEvent(const std::string& name)
{
    // The leading :: selects the free function; without it this method would call itself. The
    // charge marks are set only after a sound really played, so a charge sound that failed is
    // tried again by the next PlayChargeSounds.
    const bool played = ::PlaySoundEvent(name);
    if (played && name == "AtMinimumCharge")
        MinimumChargeSoundPlayed = true;
    if (played && name == "AtMaximumCharge")
        MaximumChargeSoundPlayed = true;
}

// Detection ----------------------------------------------------------------------------------

std::optional<DialUpConnection> TCallMonitor::FirstConnection()
{
    // A result with a value implies that the dial-up service exists. ReadConnectSpeed and
    // GetIPAddress rely on this when they use the service without testing it again.
    if (!services().dialUp)
        return std::nullopt;
    auto list = services().dialUp->connections();
    if (list.empty())
        return std::nullopt;
    return list.front();
}

bool TCallMonitor::DetectConnectionByDialUp()
{
    // Only the first connection is looked at; a line still dialling is no call.
    auto c = FirstConnection();
    return c && c->state == ConnectionState::Connected;
}

bool TCallMonitor::DetectConnectionByWindow()
{
    return services().windows && ::DetectConnectionByWindow(*services().windows);
}

std::string TCallMonitor::GetConnectoidName(const std::string& current)
{
    // Without a dial-up service the name already known is kept. With the service but no
    // connection, which can happen when the call was detected by its window, the name becomes
    // "Unknown".
    if (!services().dialUp)
        return current;
    auto list = services().dialUp->connections();
    if (list.empty())
        return "Unknown";
    return CutToCp1252Chars(list.front().entryName, 20);
}

std::uint32_t TCallMonitor::ReadConnectSpeed()
{
    auto c = FirstConnection();
    return c ? services().dialUp->connectSpeed(*c) : 0;
}

std::string TCallMonitor::GetIPAddress()
{
    auto c = FirstConnection();
    return c ? services().dialUp->ipv4Address(*c) : std::string();
}

void TCallMonitor::RecordByteBaselines()
{
    // Without statistics the old baselines stay as they are; SampleTransferRate makes the same
    // test and does not use them in that case.
    if (!services().dialUp || !services().dialUp->hasStatistics())
        return;
    const auto counters = services().dialUp->counters();
    BytesReceivedAtConnect = counters.received;
    BytesSentAtConnect = counters.sent;
}

void TCallMonitor::HangUpAll(bool autoDisconnect)
{
    // A hang-up by hand clears the mark, so Disconnect logs the call as not automatic and takes
    // the ordinary follow-up operation.
    if (!autoDisconnect)
        AutoDisconnected = false;
    if (!services().dialUp)
        return;
    bool delivered = false;
    // hangUp stands on the left of || so that it runs for each connection. With the operands
    // swapped, the first success would short-circuit the rest and leave those lines up.
    for (const auto& c : services().dialUp->connections())
        delivered = services().dialUp->hangUp(c.handle) || delivered;
    // A hang-up that was refused leaves the call up: it is not an automatic disconnection.
    if (autoDisconnect && delivered)
        AutoDisconnected = true;
}

// The checker cycle --------------------------------------------------------------------------

void TCallMonitor::timerCheckerTimer()
{
    view_.CheckerCycleStarting();
    const bool was = Connected;
    Connected = Settings.Alternative_Detector ? DetectConnectionByWindow() : DetectConnectionByDialUp();
    // The timers stand still while the machine sleeps: a line found gone by the first cycle
    // after a sleep was last seen up at the cycle before it, not in the hour asleep. (The
    // two clocks are read one after the other; a second covers that.)
    const std::int64_t asleep = AsleepMs();
    const bool slept = asleep - asleepAtLastCycle_ > 1000;
    asleepAtLastCycle_ = asleep;
    if (resumable_) {
        const typCallCheckpoint checkpoint = *resumable_;
        resumable_.reset();
        // The line may have dropped, or another taken its place, since the start looked.
        if (!was && Connected && IsCheckpointConnection(checkpoint)) {
            Resume(checkpoint);
            return;
        }
        if (!Connected) {
            EndResumableCall(checkpoint);
            return;
        }
        LogRecoveredCall();
    }
    if (!was && Connected)
        Connect();
    else if (was && Connected)
        InCall();
    else if (was)
        Disconnect(slept);
    else
        Idle();
}

void TCallMonitor::WriteCheckpoint(bool connecting)
{
    typCallCheckpoint c;
    if (CallConnectionHandle)
        c.Connection =
            typCheckpointConnection{*CallConnectionHandle, BytesReceivedAtConnect, BytesSentAtConnect};
    SetDateTimeFormats();
    c.Start = GetCallStartTime();
    c.Finish = CallNow();
    c.Data_Transferred = connecting ? 0 : GetBytesTransferred();
    c.Connectoid_Name = ConnectoidName;
    c.Connect_Speed = ConnectSpeed;
    c.Utc_Offset = static_cast<int>(std::lround(CallStartUtcOffset * 86400.0));
    c.Applications_Started = ApplicationsStarted;
    c.Charge_Sounds = typCheckpointChargeSounds{MinimumChargeSoundPlayed, MaximumChargeSoundPlayed};
    WriteCallCheckpoint(c);
}

// A restart during a call ------------------------------------------------------------------

void TCallMonitor::RecoverLastCall()
{
    resumable_.reset();
    auto checkpoint = ReadCallCheckpoint();
    // A checkpoint of an earlier version keeps no offset: its call is taken to run on the
    // clock as it reads now.
    if (checkpoint && !checkpoint->Utc_Offset)
        checkpoint->Utc_Offset = UtcOffsetSecondsNow();
    if (checkpoint && IsCheckpointConnection(*checkpoint)) {
        // The call is seen up now: that is written at once, so that a line that drops before
        // the first cycle ends the call here, and a run that dies before that cycle leaves
        // this sight of it to the next start. (The first cycle judges what the earlier run
        // had done by the checkpoint as that run left it.) What the call did once, the
        // applications and the charge sounds, is kept in it, since the finish written now no
        // longer tells.
        if (!checkpoint->Applications_Started)
            checkpoint->Applications_Started = ApplicationsDelayPassed(*checkpoint);
        if (!checkpoint->Charge_Sounds)
            checkpoint->Charge_Sounds = ChargeSoundsPassed(*checkpoint);
        typCallCheckpoint seen = *checkpoint;
        seen.Finish = CheckpointNow(*checkpoint);
        if (services().dialUp->hasStatistics()) {
            BytesReceivedAtConnect = checkpoint->Connection->BytesReceivedAtConnect;
            BytesSentAtConnect = checkpoint->Connection->BytesSentAtConnect;
            seen.Data_Transferred = GetBytesTransferred();
        }
        WriteCallCheckpoint(seen);
        resumable_ = std::move(checkpoint);
        return;
    }
    LogRecoveredCall();
}

void TCallMonitor::EndResumableCall(const typCallCheckpoint& checkpoint)
{
    // The call went on in this run from its start; it ends as any call does, at the last
    // moment it was seen up, which the start checkpointed.
    ConnectoidName = checkpoint.Connectoid_Name;
    ConnectSpeed = checkpoint.Connect_Speed;
    CallConnectionHandle = checkpoint.Connection->Handle;
    SavedAutoDisconnect = Settings.Auto_Disconnect;
    AutoDisconnected = false;
    Disconnect(true);
}

void TCallMonitor::LogRecoveredCall()
{
    LogLastCall(ProgramFolder() + "Logs/log.bin", true, false, 0, "Unknown");
}

bool TCallMonitor::IsCheckpointConnection(const typCallCheckpoint& checkpoint)
{
    // A checkpoint of an earlier version names no connection: recovered as before.
    auto* dialUp = services().dialUp;
    if (!checkpoint.Connection || !dialUp)
        return false;
    const auto c = FirstConnection();
    if (!c || c->state != ConnectionState::Connected || c->handle != checkpoint.Connection->Handle ||
        CutToCp1252Chars(c->entryName, 20) != checkpoint.Connectoid_Name)
        return false;
    // The same pid is the same process only when that process was already running when the
    // call was detected: a pppd started later (the pid given out again, or after a reboot)
    // carries another call. The detection lies the handshaking adjustment after the call's
    // start; two seconds cover the whole seconds of the stored start.
    const auto age = dialUp->connectionAgeMs(*c);
    // On the call's clock: a change of summer time while the program was away moves neither.
    const double now = CheckpointNow(checkpoint);
    if (!age || now < checkpoint.Start)
        return false;
    const double processStarted = now - static_cast<double>(*age) / 86400000.0;
    const double detected =
        checkpoint.Start +
        static_cast<double>(HandshakingAdjustmentMs(GetHandshakingAdjustment(checkpoint.Connectoid_Name))) /
            86400000.0;
    if (processStarted > detected + 2.0 * kSecondInDays)
        return false;
    // The counters of the call's interface never go back during the call: lower ones belong
    // to an interface made since, for a line dialled again.
    if (dialUp->hasStatistics()) {
        const auto counters = dialUp->counters();
        const auto& at = *checkpoint.Connection;
        if (counters.received < at.BytesReceivedAtConnect || counters.sent < at.BytesSentAtConnect)
            return false;
        const std::uint64_t moved =
            static_cast<std::uint64_t>(counters.received - at.BytesReceivedAtConnect) +
            (counters.sent - at.BytesSentAtConnect);
        if (moved < checkpoint.Data_Transferred)
            return false;
    }
    return true;
}

double TCallMonitor::CheckpointNow(const typCallCheckpoint& checkpoint)
{
    return services().clock->nowUtc() +
           static_cast<double>(checkpoint.Utc_Offset.value_or(UtcOffsetSecondsNow())) / 86400.0;
}

void TCallMonitor::Resume(const typCallCheckpoint& checkpoint)
{
    // The same call as the checkpoint's: it goes on from its start, so its length, its cost
    // with the minimum and the connection charge, and the call-length limit count the whole
    // call once. What a connection does once (the connection sound, the day ahead of the
    // disconnection time) ran when it was found and does not run again.
    const std::int64_t tick = services().clock->tickMs();
    // The call goes on on the clock it was dialled by, whatever the zone's offset is now.
    CallStartUtcOffset = static_cast<double>(checkpoint.Utc_Offset.value_or(UtcOffsetSecondsNow())) / 86400.0;
    const double now = CallNow();
    ConnectoidName = checkpoint.Connectoid_Name;
    CallConnectionHandle = checkpoint.Connection->Handle;
    CallStartTime = checkpoint.Start;
    CallStartTimeKnown = true;
    CallStartMilliseconds =
        services().clock->bootTickMs() - std::llround((now - checkpoint.Start) * 86400000.0);
    LastActivityMilliseconds = tick;
    ActivityCount = 0;
    LastByteTotal = 0;

    AutoDisconnectReason = "None";
    SavedAutoDisconnect = Settings.Auto_Disconnect;
    // The speed the call had; without one yet, the cycles go on looking.
    ConnectSpeed = checkpoint.Connect_Speed;
    // The conditions are tested again: one that fired may have had its countdown cut off.
    FreeMinutesDisconnectDone = false;
    MinimumPeriodDisconnectDone = false;
    CostLimitDisconnectDone = false;
    CallLengthDisconnectDone = false;

    // The applications, the update check and the mail check follow each connection once,
    // after the delay; each charge sound is heard once in the call.
    ApplicationsStarted = checkpoint.Applications_Started ? *checkpoint.Applications_Started
                                                          : ApplicationsDelayPassed(checkpoint);
    const auto sounds = checkpoint.Charge_Sounds ? *checkpoint.Charge_Sounds : ChargeSoundsPassed(checkpoint);
    MinimumChargeSoundPlayed = sounds.Minimum;
    MaximumChargeSoundPlayed = sounds.Maximum;

    view_.SetTrayVisible(true);
    if (services().dialUp && services().dialUp->hasStatistics()) {
        BytesReceivedAtConnect = checkpoint.Connection->BytesReceivedAtConnect;
        BytesSentAtConnect = checkpoint.Connection->BytesSentAtConnect;
    }
    WriteCheckpoint(false);
    UpdateCallCost();
    SelectFirstDisplayItem();
    AutoDisconnected = false;

    // The rate and the lights go on from the counters as they are.
    klom::platform::ByteCounters counters;
    if (services().dialUp)
        counters = services().dialUp->counters();
    BytesAtLastSample =
        services().dialUp && services().dialUp->hasStatistics() ? TransferRateTotal(counters) : 0;
    LastBytesSent = counters.sent;
    LastBytesReceived = counters.received;

    StartCallTimers(!ApplicationsStarted);

    UpdateConnectSpeed();
    IPAddress.clear();
}

std::uint64_t TCallMonitor::TransferRateTotal(const klom::platform::ByteCounters& counters) const
{
    std::uint64_t total = 0;
    if (Settings.Data_DTR == 0 || Settings.Data_DTR == 2)
        total += klom::platform::BytesSince(counters.received, BytesReceivedAtConnect);
    if (Settings.Data_DTR == 1 || Settings.Data_DTR == 2)
        total += klom::platform::BytesSince(counters.sent, BytesSentAtConnect);
    return total;
}

void TCallMonitor::Connect()
{
    const std::int64_t tick = services().clock->tickMs();
    // The entry's name is known from the start, so the first checkpoint and the first cost
    // already use its charge bands and further details.
    ConnectoidName = GetConnectoidName(ConnectoidName);
    CallConnectionHandle.reset();
    if (const auto c = FirstConnection(); c && c->state == ConnectionState::Connected)
        CallConnectionHandle = c->handle;
    CallStartMilliseconds =
        services().clock->bootTickMs() - HandshakingAdjustmentMs(GetHandshakingAdjustment(ConnectoidName));
    CallStartUtcOffset = UtcOffsetNow();
    CallStartTimeKnown = false;
    LastActivityMilliseconds = tick;
    ActivityCount = 0;
    LastByteTotal = 0;

    Settings.Auto_At_Disconnect = services().clock->now() + 1.0;
    SaveAutoAtDisconnect();

    AutoDisconnectReason = "None";
    SavedAutoDisconnect = Settings.Auto_Disconnect;
    ConnectSpeed = 0;
    FreeMinutesDisconnectDone = false;
    MinimumPeriodDisconnectDone = false;
    CostLimitDisconnectDone = false;
    CallLengthDisconnectDone = false;
    ApplicationsStarted = false;
    MinimumChargeSoundPlayed = false;
    MaximumChargeSoundPlayed = false;

    view_.SetTrayVisible(true);
    // The baselines before the first checkpoint, which carries them for a restart.
    RecordByteBaselines();
    WriteCheckpoint(true);

    UpdateCallCost();
    PlaySoundEvent("WhenConnected");
    SelectFirstDisplayItem();
    AutoDisconnected = false;
    BytesAtLastSample = 0;
    LastBytesSent = 0;
    LastBytesReceived = 0;

    StartCallTimers(true);

    ConnectoidName = GetConnectoidName(ConnectoidName);
    UpdateConnectSpeed();
    IPAddress.clear();
}

void TCallMonitor::StartCallTimers(bool applications)
{
    if (Settings.Show_Digital_Display != 2)
        view_.ShowDigitalDisplay();
    SetTrayHint("KLOM - [Connecting]");
    DisplayText("CALL", static_cast<unsigned>(Settings.Color_LED_Idle));

    view_.CallStarted();
    if (!Settings.Disable_AutoWindows)
        view_.SetCallMenuItemEnabled(CallMenuItem::DisableAutoWindows, true);
    timerDTR->setEnabled(Settings.Show_DTR);
    timerCost->setEnabled(Settings.Show_Cost);
    // With every read-out switched off the LCD stays on "CALL".
    timerDisplay->setEnabled(AnyReadoutEnabled());
    timerApplications->setEnabled(applications);
    timerTransmitReceive->setEnabled(Settings.Enable_TransmitReceive);
    // With the mail check after the delay, that check enables the item when it ends.
    if (!Settings.Check_At_Startup || !applications)
        view_.SetCallMenuItemEnabled(CallMenuItem::CheckForMail, true);
    view_.SetCallMenuItemEnabled(CallMenuItem::IPAddress, true);
    view_.SetCallMenuItemEnabled(CallMenuItem::HangUp, true);
}

void TCallMonitor::UpdateConnectSpeed()
{
    // The ip-up hook that reports the speed runs as the line comes up, often after the
    // connection was detected: until a figure arrives every cycle of the call looks again.
    // The first figure is the call's, and the minimum speed is tested once, against it.
    if (ConnectSpeed != 0)
        return;
    ConnectSpeed = ReadConnectSpeed();
    if (ConnectSpeed != 0 && Settings.Auto_Disconnect_Connect_Speed > 0)
        CheckConnectSpeed();
}

void TCallMonitor::InCall()
{
    IPAddress = GetIPAddress();
    SetTrayHint("KLOM - [Connected - " + IPAddress + "]");
    UpdateConnectSpeed();

    // One cost of the call up to now serves the charge sounds, the conditions and the icons.
    typCostResult cost{};
    CalculateCost(ConnectoidName, cost, GetCallStartTime(), CallNow());

    PlayChargeSounds(cost);
    CheckCallLength();
    CheckCostLimit(cost);
    CheckIdleTime();
    CheckDisconnectTime();
    CheckFreeMinutes(cost);
    CheckMinimumChargePeriod(cost);
    FlashMinimumChargeIcon(cost);
    FlashMaximumChargeIcon(cost);
    // Once neither charge flashes any more, the normal icon comes back at once rather than
    // at the end of the call.
    const bool flashing = (Settings.Flash_Icon_Minimum && cost.Minimum_Charge_Applied) ||
                          (Settings.Flash_Icon_Maximum && cost.Maximum_Charge_Applied);
    if (!flashing && !IconFlashToggle) {
        IconFlashToggle = true;
        view_.SetTrayIcon(TrayIconNormal);
    }
    view_.KeepDigitalDisplayOnTop();
    WriteCheckpoint(false);
}

void TCallMonitor::Disconnect(bool checkpointStands)
{
    view_.SetTrayVisible(!Settings.Hide_Tray_Icon);
    timerDisplay->setEnabled(false);
    view_.CallEnded();
    view_.SetDisableAutoWindowsChecked(Settings.Disable_AutoWindows);
    view_.SetCallMenuItemEnabled(CallMenuItem::DisableAutoWindows, false);
    view_.SetCallMenuItemEnabled(CallMenuItem::IPAddress, false);
    timerDTR->setEnabled(false);
    timerCost->setEnabled(false);
    timerApplications->setEnabled(false);
    timerTransmitReceive->setEnabled(false);

    PlaySoundEvent("WhenDisconnect");
    view_.SetCallMenuItemEnabled(CallMenuItem::CheckForMail, false);
    view_.SetCallMenuItemEnabled(CallMenuItem::HangUp, false);

    IconFlashToggle = true;
    view_.SetTrayIcon(TrayIconNormal);
    SetLights(LightNone);
    SetTrayHint("KLOM - [Not Connected]");
    DisplayText("NO CALL", static_cast<unsigned>(Settings.Color_LED_Idle));

    if (!checkpointStands)
        WriteCheckpoint(false);
    // The call-length limit is spent by a mark of the call, never by changing the setting,
    // so there is nothing to put back in the registry.
    Settings.Auto_Disconnect = SavedAutoDisconnect;

    MakeLogsFolder(ProgramFolder());
    LogLastCall(ProgramFolder() + "Logs/log.bin", false, AutoDisconnected, ConnectSpeed, ConnectoidName);

    TerminateConnectApplications();
    StartApplications(2);
    if (AutoDisconnected)
        PerformOperationAfterAutoDisconnecting();
    else
        PerformOperationAfterDisconnecting();
}

void TCallMonitor::Idle()
{
    SetTrayHint("KLOM - [Not Connected]");
    if (Settings.Show_Digital_Display != 0)
        view_.HideDigitalDisplay();
}

// Applications and power ---------------------------------------------------------------------

void TCallMonitor::StartApplications(int execute)
{
    // Entries count from 1 and the list ends at the first empty file name: with entries 1 and 3
    // filled and 2 empty, entry 3 is not started. An Execute value of 1 runs after connecting, 2
    // after disconnecting.
    for (int i = 1; i <= 10 && !ApplicationEntries[i].Filename.empty(); ++i)
        if (ApplicationEntries[i].Execute == execute)
            StartApplication(ApplicationEntries[i], i);
}

void TCallMonitor::TerminateConnectApplications()
{
    auto* processes = services().processes;
    for (int i = 1; i <= 10 && !ApplicationEntries[i].Filename.empty(); ++i) {
        const auto& app = ApplicationEntries[i];
        if (app.Execute == 1 && app.Close == 1 && !ApplicationProcesses[i].empty() && processes)
            processes->terminate(ApplicationProcesses[i]);
    }
    // Runs over all ten slots whatever the file names say, so a process is released even if its
    // entry was blanked during the call. Clearing the slot prevents a second release later.
    for (int i = 1; i <= 10; ++i) {
        if (processes && !ApplicationProcesses[i].empty())
            processes->release(ApplicationProcesses[i]);
        ApplicationProcesses[i] = {};
    }
}

void TCallMonitor::timerApplicationsTimer()
{
    timerApplications->setEnabled(false);
    // In the checkpoint before they start: a restart after this moment does not start them
    // again, whenever the next checkpoint would have come.
    ApplicationsStarted = true;
    MarkCheckpointApplicationsStarted();
    StartApplications(1);
    if (Settings.Check_For_Updates)
        view_.CheckForUpdates();
    if (Settings.Check_At_Startup)
        view_.CheckMail(false);
}

void TCallMonitor::PerformOperationAfterAutoDisconnecting()
{
    if (!services().power)
        return;
    // Unlike the operation after an ordinary disconnect, this setting is not reset and applies
    // again to the next automatic one.
    if (Settings.Operation_After_Auto_Disconnecting == 1)
        services().power->powerOff();
    else if (Settings.Operation_After_Auto_Disconnecting == 2)
        services().power->reboot();
}

void TCallMonitor::PerformOperationAfterDisconnecting()
{
    const int operation = Settings.Operation_After_Disconnecting;
    if (operation == 0)
        return;
    // Acts once: the stored value is back to "Do Nothing" before the request goes out.
    Settings.Operation_After_Disconnecting = 0;
    {
        // The block ends the life of reg before the machine is told to power off or reboot.
        TRegIniFile reg(KLOMRegistryKey);
        reg.WriteInteger("", "Operation_After_Disconnecting", 0);
        reg.UpdateFile();
    }
    if (!services().power)
        return;
    if (operation == 1)
        services().power->powerOff();
    else if (operation == 2)
        services().power->reboot();
}

// Read-outs ----------------------------------------------------------------------------------

void TCallMonitor::SelectFirstDisplayItem()
{
    DisplayItem = 0;
    for (int i = 0; i < 5; ++i)
        if (ReadoutEnabled(i)) {
            DisplayItem = i;
            return;
        }
}

void TCallMonitor::SelectNextDisplayItem()
{
    // Starts with the item after the current one and wraps round; step 5 comes back to the current
    // item, so a single enabled read-out keeps being chosen. From item 4 with just item 1 enabled,
    // step 1 tries 0 and step 2 finds 1.
    for (int step = 1; step <= 5; ++step) {
        const int item = (DisplayItem + step) % 5;
        if (ReadoutEnabled(item)) {
            DisplayItem = item;
            return;
        }
    }
}

void TCallMonitor::timerDisplayTimer()
{
    if (!AnyReadoutEnabled())
        return;
    // The item is remembered before the selection moves on. Drawing after the move without this
    // copy would skip the item that Connect selected first.
    const int shown = DisplayItem;
    SelectNextDisplayItem();
    switch (shown) {
    case 0:
        DisplayElapsedTime();
        break;
    case 1:
        DisplayCallCost();
        break;
    case 2:
        DisplayCostPerMinute();
        break;
    case 3:
        DisplayTransferRate();
        break;
    case 4:
        DisplayDataTransferred();
        break;
    }
}

void TCallMonitor::DisplayElapsedTime()
{
    DisplayText(ElapsedTimeText(CallNow() - GetCallStartTime()),
                static_cast<unsigned>(Settings.Color_LED_Time));
}

void TCallMonitor::DisplayCallCost()
{
    // Shows the cost stored by the last run of UpdateCallCost; nothing is priced here.
    const auto r = CostReadout(CallCost);
    DisplayText(r.Text, r.Colour);
}

void TCallMonitor::DisplayCostPerMinute()
{
    const double perMinute = GetChargePerSecond(ConnectoidName, CallNow()) * 60.0;
    DisplayText(FormatCurrencyValue(Settings.Decimal_Places_Cost_Per_Minute, perMinute) + "/m",
                static_cast<unsigned>(Settings.Color_LED_Cost_Per_Minute));
}

void TCallMonitor::DisplayTransferRate()
{
    DisplayText(TransferRateText(CurrentRate, PreviousRate, Settings.Decimal_Places_DTR),
                static_cast<unsigned>(Settings.Color_LED_DTR));
}

void TCallMonitor::DisplayDataTransferred()
{
    DisplayText(FormatDataSize(Settings.Decimal_Places_Data_Transferred, GetBytesTransferred()),
                static_cast<unsigned>(Settings.Color_LED_Transferred));
}

void TCallMonitor::UpdateCallCost()
{
    typCostResult r{};
    CalculateCost(ConnectoidName, r, GetCallStartTime(), CallNow());
    CallCost = r;
}

void TCallMonitor::timerCostTimer()
{
    UpdateCallCost();
}

void TCallMonitor::SampleTransferRate()
{
    auto* dialUp = services().dialUp;
    if (!dialUp || !dialUp->hasStatistics()) {
        PreviousRate = 0.0;
        CurrentRate = 0.0;
        BytesAtLastSample = 0;
        return;
    }
    const std::uint64_t total = TransferRateTotal(dialUp->counters());
    PreviousRate = CurrentRate;
    const std::uint64_t moved = klom::platform::BytesSince(total, BytesAtLastSample);
    const double seconds = timerDTR->interval() / 1000.0;
    CurrentRate = seconds > 0.0 ? static_cast<double>(moved) / 1024.0 / seconds : 0.0;
    BytesAtLastSample = total;
}

void TCallMonitor::timerDTRTimer()
{
    SampleTransferRate();
}

void TCallMonitor::UpdateTransmitReceiveLights()
{
    klom::platform::ByteCounters counters;
    if (services().dialUp)
        counters = services().dialUp->counters();
    SetLights(TransmitReceiveGlyph(counters.sent, counters.received, LastBytesSent, LastBytesReceived));
    // Stored after the comparison; storing first would make both counters look unmoved and keep
    // the lights dark.
    LastBytesSent = counters.sent;
    LastBytesReceived = counters.received;
}

void TCallMonitor::timerTransmitReceiveTimer()
{
    UpdateTransmitReceiveLights();
}

void TCallMonitor::FlashMinimumChargeIcon(const typCostResult& cost)
{
    if (!Settings.Flash_Icon_Minimum || !cost.Minimum_Charge_Applied)
        return;
    // One flip per checker cycle, so a full blink takes two cycles.
    IconFlashToggle = !IconFlashToggle;
    view_.SetTrayIcon(IconFlashToggle ? TrayIconNormal : TrayIconMinimumCharge);
}

void TCallMonitor::FlashMaximumChargeIcon(const typCostResult& cost)
{
    if (!Settings.Flash_Icon_Maximum || !cost.Maximum_Charge_Applied)
        return;
    IconFlashToggle = !IconFlashToggle;
    view_.SetTrayIcon(IconFlashToggle ? TrayIconNormal : TrayIconMaximumCharge);
}

void TCallMonitor::PlayChargeSounds(const typCostResult& cost)
{
    // The minimum sound belongs to the moment the call outgrows its minimum charge, when the flag
    // is clear; the maximum sound belongs to the moment its flag is set. A charge of 0 means there
    // is none, and no sound is due.
    if (GetMinimumCharge(ConnectoidName) != 0.0 && !cost.Minimum_Charge_Applied && !MinimumChargeSoundPlayed)
        PlaySoundEvent("AtMinimumCharge");
    if (GetMaximumCharge(ConnectoidName) != 0.0 && cost.Maximum_Charge_Applied && !MaximumChargeSoundPlayed)
        PlaySoundEvent("AtMaximumCharge");
}

// Auto-disconnect conditions -----------------------------------------------------------------

void TCallMonitor::FireAutoDisconnect(const std::string& reason)
{
    // Stored before the dialog opens, because the dialog is handed this monitor and can read the
    // reason from it.
    AutoDisconnectReason = reason;
    if (OpenAutoDisconnectDialog)
        OpenAutoDisconnectDialog();
}

void TCallMonitor::AutoDisconnectDialogOpened()
{
    // A count rather than a flag, since some conditions can open a dialog while another is still
    // up.
    ++AutoDisconnectDialogsOpen;
}

void TCallMonitor::AutoDisconnectDialogClosed()
{
    if (AutoDisconnectDialogsOpen > 0)
        --AutoDisconnectDialogsOpen;
}

void TCallMonitor::CheckCallLength()
{
    if (Settings.Auto_Disconnect <= 0 || CallLengthDisconnectDone || AutoDisconnectDialogOpen())
        return;
    const std::int64_t minutes = (services().clock->bootTickMs() - CallStartMilliseconds) / 1000 / 60;
    if (minutes < Settings.Auto_Disconnect)
        return;
    CallLengthDisconnectDone = true;
    FireAutoDisconnect("Call has exceeded " + Decimal(Settings.Auto_Disconnect) + " minutes in length");
}

void TCallMonitor::CheckCostLimit(const typCostResult& cost)
{
    if (Settings.Auto_Disconnect_Exceed_Cost == 0.0 || CostLimitDisconnectDone)
        return;
    // Compares the cost without discount, whatever the LCD shows. The message quotes the limit,
    // not the cost reached.
    if (!(cost.Cost_Excluding_Discount > Settings.Auto_Disconnect_Exceed_Cost))
        return;
    CostLimitDisconnectDone = true;
    FireAutoDisconnect("Call cost has reached " + FormatCurrencyValue(Settings.Decimal_Places_Display,
                                                                      Settings.Auto_Disconnect_Exceed_Cost));
}

void TCallMonitor::CheckIdleTime()
{
    const std::int64_t tick = services().clock->tickMs();
    // Transfer in k consecutive cycles counts as activity; a single burst of background
    // traffic does not reset the idle time.
    klom::platform::ByteCounters counters;
    if (services().dialUp)
        counters = services().dialUp->counters();
    const std::uint64_t total = counters.received + counters.sent;
    if (total != LastByteTotal) {
        if (++ActivityCount >= GetActivityThreshold(Settings.Interval_Call_Checker)) {
            LastActivityMilliseconds = tick;
            ActivityCount = 0;
        }
        LastByteTotal = total;
    } else {
        ActivityCount = 0;
    }

    if (Settings.Auto_Idle_Disconnect == 0 || AutoDisconnectDialogOpen())
        return;
    if (!(LastActivityMilliseconds + static_cast<std::int64_t>(Settings.Auto_Idle_Disconnect) * 60000 < tick))
        return;
    LastActivityMilliseconds = tick;
    FireAutoDisconnect("The call has been idle for the past " + Decimal(Settings.Auto_Idle_Disconnect) +
                       " minutes");
}

void TCallMonitor::CheckDisconnectTime()
{
    if (AutoDisconnectDialogOpen() || !(services().clock->now() > Settings.Auto_At_Disconnect))
        return;
    // Built before the setting changes, because the text quotes the time that was reached.
    const std::string reason = "The time is now " + DateTimeToStr(Settings.Auto_At_Disconnect);
    // Moved a day ahead so that the next cycle does not fire again for the same time.
    Settings.Auto_At_Disconnect = services().clock->now() + 1.0;
    SaveAutoAtDisconnect();
    FireAutoDisconnect(reason);
}

void TCallMonitor::CheckFreeMinutes(const typCostResult& cost)
{
    // A band without free minutes never fires the condition in this call.
    if (GetFreeMinutes(ConnectoidName, CallNow()) == 0)
        FreeMinutesDisconnectDone = true;
    if (!Settings.Auto_Disconnect_Free_Minutes || !cost.Per_Second_Charged || FreeMinutesDisconnectDone)
        return;
    FreeMinutesDisconnectDone = true;
    FireAutoDisconnect("Free minutes have expired");
}

void TCallMonitor::CheckMinimumChargePeriod(const typCostResult& cost)
{
    // A minimum charge of 0 means there is no such period. Without that test the condition would
    // fire in the first cycle, as the flag would already be clear.
    if (!Settings.Auto_Disconnect_Minimum_Period || cost.Minimum_Charge_Applied ||
        GetMinimumCharge(ConnectoidName) == 0.0 || MinimumPeriodDisconnectDone)
        return;
    MinimumPeriodDisconnectDone = true;
    FireAutoDisconnect("Minimum charge period has expired");
}

void TCallMonitor::CheckConnectSpeed()
{
    // A speed of 0 is no figure at all, not a slow line.
    if (ConnectSpeed == 0 ||
        ConnectSpeed >= static_cast<std::uint32_t>(Settings.Auto_Disconnect_Connect_Speed))
        return;
    // Needs no mark of its own: UpdateConnectSpeed calls it in the one cycle where the first speed
    // arrives, and only with a limit above zero, which keeps the unsigned cast meaningful.
    FireAutoDisconnect("Connect speed has been detected as " + Decimal(ConnectSpeed) + " (Minimum " +
                       Decimal(Settings.Auto_Disconnect_Connect_Speed) + ")");
}

void TCallMonitor::SaveAutoAtDisconnect()
{
    // Writes what Settings holds now, so callers change the setting first.
    TRegIniFile reg(KLOMRegistryKey);
    reg.WriteString("", "Auto_At_Disconnect", DateTimeToStr(Settings.Auto_At_Disconnect));
    reg.UpdateFile();
}
