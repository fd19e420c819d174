#pragma once
// The call lifecycle of the main window: the connection checker with its four transitions
// (connect, in call, disconnect, idle), the call timers and their read-outs, the charge
// sounds, the auto-disconnect conditions, the applications started and ended around a call
// and the shut-down or restart after it. It holds the call state; the main window shows it
// through ICallView. Everything runs on the GUI thread, every timer from the clock service.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Clock.h"
#include "platform/DialUp.h"
#include "untCallView.h"
#include "untGlobal.h"
#include "untLogFiles.h"

class TCallMonitor {
public:
    explicit TCallMonitor(ICallView& view);
    ~TCallMonitor();
    TCallMonitor(const TCallMonitor&) = delete;
    TCallMonitor& operator=(const TCallMonitor&) = delete;

    // The main window's creation, once the settings are loaded: the timer intervals, the
    // idle state, and the connection checker switched on.
    void Start();
    // The main window's start, last: the call a previous run left in the checkpoint. When its
    // connection is still up (the same dial-up process, started no later than the call), the
    // call goes on: what the start sees of it is checkpointed at once, the first checker
    // cycle takes it over, and a line gone by then ends the call where the start saw it (an
    // ordinary record). Any other checkpoint is logged now as recovered ("Rcvrd"), and so is
    // one whose line another connection has taken by the first cycle.
    void RecoverLastCall();
    // Whether a left call waits to be taken over by the first checker cycle.
    bool ResumePending() const { return resumable_.has_value(); }

    // After the options window: the timer intervals, the tray icon's visibility and the
    // call-length limit that the disconnection restores. Which timers run does not change.
    void ApplySettings();
    void ApplyTimerIntervals();

    // Hangs up every dial-up connection without waiting; the next checker cycle sees it gone.
    // An automatic hang-up marks the call as auto-disconnected only when the signal was
    // delivered.
    void HangUpAll(bool autoDisconnect);
    // The IPv4 address of the call's interface; empty when it has none.
    std::string GetIPAddress();
    // Centres the text on the LCD (leading blanks) in the colour.
    void DisplayText(const std::string& text, unsigned colour);
    // The start of the running call: now less the whole seconds since it was detected
    // (less the handshaking adjustment).
    double GetCallStartTime();
    // Now for the running call: the wall clock as it read in the zone's offset at the call's
    // start, so that a change of summer time during the call moves neither its start nor its
    // length (the part after the change is priced by the clock as it read before it).
    double CallNow();
    // A sound event; the two charge events mark themselves played for this call.
    void PlaySoundEvent(const std::string& name);

    // Timer handlers.
    void timerCheckerTimer();
    void timerCostTimer();
    void timerDisplayTimer();
    void timerDTRTimer();
    void timerTransmitReceiveTimer();
    void timerApplicationsTimer();

    // The countdown dialog's part: opened and closed (several can stand at once).
    void AutoDisconnectDialogOpened();
    void AutoDisconnectDialogClosed();
    bool AutoDisconnectDialogOpen() const { return AutoDisconnectDialogsOpen > 0; }

    // Opens one countdown dialog for AutoDisconnectReason; by default a TfrmAutoDisconnect.
    std::function<void()> OpenAutoDisconnectDialog;

    // The call timers.
    std::unique_ptr<klom::platform::ITimer> timerChecker;
    std::unique_ptr<klom::platform::ITimer> timerCost;
    std::unique_ptr<klom::platform::ITimer> timerDisplay;
    std::unique_ptr<klom::platform::ITimer> timerDTR;
    std::unique_ptr<klom::platform::ITimer> timerTransmitReceive;
    std::unique_ptr<klom::platform::ITimer> timerApplications;

    // The call state.
    std::string IPAddress;
    typCostResult CallCost{};
    bool MinimumChargeSoundPlayed = false;
    bool MaximumChargeSoundPlayed = false;
    bool FreeMinutesDisconnectDone = false;
    bool MinimumPeriodDisconnectDone = false;
    bool CostLimitDisconnectDone = false;
    // The call-length limit fired in this call (the setting itself is left as it is).
    bool CallLengthDisconnectDone = false;
    bool Connected = false;
    std::int64_t CallStartMilliseconds = 0; // boot-time tick at the call start (counts sleep)
    // The zone's offset from UTC at the call's start, in days.
    double CallStartUtcOffset = 0.0;
    // The connection's applications (with the update and mail checks after the delay) were
    // started for this call; a restart goes on from what the checkpoint says of it.
    bool ApplicationsStarted = false;
    // The call's start as a date-time, kept for the whole call so that every pricing of the
    // running call continues the previous one; taken again only when the clock is stepped.
    double CallStartTime = 0.0;
    bool CallStartTimeKnown = false;
    int DisplayItem = 0; // 0 time, 1 cost, 2 cost per minute, 3 rate, 4 data
    int SavedAutoDisconnect = 0;
    std::uint64_t BytesAtLastSample = 0;
    double CurrentRate = 0.0; // K/s
    double PreviousRate = 0.0;
    std::uint64_t LastBytesSent = 0;
    std::uint64_t LastBytesReceived = 0;
    std::uint64_t LastByteTotal = 0;
    std::int64_t LastActivityMilliseconds = 0;
    int ActivityCount = 0;
    int AutoDisconnectDialogsOpen = 0;
    bool AutoDisconnected = false;
    std::string AutoDisconnectReason = "None";
    std::uint32_t ConnectSpeed = 0;
    // The dial-up handle of the call's connection, when the call runs on one.
    std::optional<std::uint64_t> CallConnectionHandle;

    // Read-outs and their parts (shown on the LCD).
    void SelectFirstDisplayItem();
    void SelectNextDisplayItem();
    void DisplayElapsedTime();
    void DisplayCallCost();
    void DisplayCostPerMinute();
    void DisplayTransferRate();
    void DisplayDataTransferred();
    void UpdateCallCost();
    void SampleTransferRate();
    void UpdateTransmitReceiveLights();
    void FlashMinimumChargeIcon(const typCostResult& cost);
    void FlashMaximumChargeIcon(const typCostResult& cost);
    void PlayChargeSounds(const typCostResult& cost);

    // The auto-disconnect conditions, in the order of the in-call cycle.
    void CheckCallLength();
    void CheckCostLimit(const typCostResult& cost);
    void CheckIdleTime();
    void CheckDisconnectTime();
    void CheckFreeMinutes(const typCostResult& cost);
    void CheckMinimumChargePeriod(const typCostResult& cost);
    void CheckConnectSpeed();
    // Reads the connect speed while the call has no figure yet (the minimum-speed test runs
    // when the first one arrives).
    void UpdateConnectSpeed();
    void SaveAutoAtDisconnect();

private:
    void Connect();
    // The connect cycle of a call that a previous run left and that is still up.
    void Resume(const typCallCheckpoint& checkpoint);
    // Whether the first connection is the one the checkpoint belongs to.
    bool IsCheckpointConnection(const typCallCheckpoint& checkpoint);
    // Now on the clock of the checkpoint's call: in the zone's offset at its start.
    double CheckpointNow(const typCallCheckpoint& checkpoint);
    void LogRecoveredCall();
    // The connect cycle's LCD, timers and menu items; the applications timer when asked.
    void StartCallTimers(bool applications);
    // The bytes the rate read-out counts (Data_DTR) since the call's start.
    std::uint64_t TransferRateTotal(const klom::platform::ByteCounters& counters) const;
    void InCall();
    // With checkpointStands the line went while the program could not look (the machine
    // asleep, or before a restarted run's first cycle): the checkpoint of the last moment it
    // was seen up is the call's end, and is not written again.
    void Disconnect(bool checkpointStands = false);
    // The call the start saw up, whose line has gone by the first cycle.
    void EndResumableCall(const typCallCheckpoint& checkpoint);
    void Idle();

    bool DetectConnectionByDialUp();
    bool DetectConnectionByWindow();
    std::optional<klom::platform::DialUpConnection> FirstConnection();
    std::string GetConnectoidName(const std::string& current);
    std::uint32_t ReadConnectSpeed();
    void RecordByteBaselines();
    void WriteCheckpoint(bool connecting);
    void TerminateConnectApplications();
    void StartApplications(int execute);
    void PerformOperationAfterAutoDisconnecting();
    void PerformOperationAfterDisconnecting();
    void FireAutoDisconnect(const std::string& reason);
    void SetTrayHint(const std::string& hint);
    void SetLights(LightGlyph glyph);
    std::string ProgramFolder() const;

    ICallView& view_;
    std::optional<typCallCheckpoint> resumable_;
    // How far the boot-time tick was ahead of the tick at the last checker cycle: it grows
    // only while the machine sleeps.
    std::int64_t asleepAtLastCycle_ = 0;
    std::string trayHint_;
    bool trayHintSet_ = false;
    LightGlyph lights_ = LightNone;
    unsigned lightsColour_ = 0;
    bool lightsSet_ = false;
};

// The light glyph for the counters against those of the previous update.
LightGlyph TransmitReceiveGlyph(std::uint64_t sent, std::uint64_t received, std::uint64_t lastSent,
                                std::uint64_t lastReceived);
// The transfer-rate read-out for the current and previous samples (prev = 0 is taken as 1.0
// and stored back so).
std::string TransferRateText(double current, double& previous, int places);
// The cost read-out and its colour.
struct typCostReadout {
    std::string Text;
    unsigned Colour = 0;
};
typCostReadout CostReadout(const typCostResult& cost);
// The handshaking adjustment in whole milliseconds, cut to ten days either way (0 for NaN).
std::int64_t HandshakingAdjustmentMs(double seconds);
// Consecutive checker cycles with transfer that count as activity, by the checker interval.
int GetActivityThreshold(int checkerIntervalMs);
// The elapsed time read-out: hours (modulo 24), minutes and seconds, "00h05m32s".
std::string ElapsedTimeText(double span);
