#pragma once
// The main window's mail check and update check. The mail check asks the POP3 accounts how
// many messages wait and shows the total on the mail tray icon; the update check fetches the
// maker's version file into "Logs/version.txt" and shows the update tray icon when it names
// another version. Both wait inside the handler that called them, in an event loop that keeps
// every other timer of the program running, each step bounded by its time-out.
//
// The main window owns one TMailCheck and talks to it through TMailCheckHooks: it wires the
// hooks to its tray icons, its "Check For Mail" item and PlaySoundEvent, and calls
//   CheckMail(false)      from the applications timer when Check_At_Startup is set,
//   CheckMail(true)       from mnuCheckForMailClick, only while the item is enabled,
//   CheckForUpdates()     from the applications timer when Check_For_Updates is set,
//   AbortMailRequest()    at disconnection,
//   the four tray handlers below from the icons' double clicks and "&Close" items.
#include "platform/Clock.h"
#include "platform/qt/HttpClient.h"
#include "platform/qt/Pop3Client.h"

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QEventLoop;

// What the checks ask of the main window. A hook left empty is passed over.
struct TMailCheckHooks {
    // The main window's Connected: a call was detected in the latest checker cycle.
    std::function<bool()> Connected;
    // trayMail's hint := the text, then show trayMail.
    std::function<void(const std::string& hint)> ShowMailIcon;
    std::function<void()> HideMailIcon;
    // Show trayUpdate (its hint is fixed: "A new version of KLOM is available").
    std::function<void()> ShowUpdateIcon;
    std::function<void()> HideUpdateIcon;
    // mnuCheckForMail's Enabled.
    std::function<void(bool enabled)> SetCheckForMailEnabled;
    // PlaySoundEvent of the main window ("NewMailNotification").
    std::function<void(const std::string& event)> PlaySoundEvent;
};

class TMailCheck : public QObject {
    Q_OBJECT
public:
    // The version this program compares the version file with.
    static constexpr const char* ProgramVersion = "0.62 (BETA)";
    // The update check's time-out (timerTimeout2).
    static constexpr int UpdateTimeoutMs = 30000;

    explicit TMailCheck(TMailCheckHooks hooks, QObject* parent = nullptr);
    ~TMailCheck() override;

    // All: every account of POP3Entries; otherwise those with Include_In_Startup_Check.
    // Returns when the check is over. A call while a check runs does nothing.
    void CheckMail(bool All);
    // Fetches UpdateVersionURL (through the configured proxy) and compares its first line.
    // Returns when the request has ended or was aborted at 30 seconds. A call while an
    // update check runs does nothing.
    void CheckForUpdates();
    // At disconnection: drops the mail check's connection unless it is already closed; a check
    // under way then ends its steps.
    void AbortMailRequest();

    void trayMailDblClick();
    void mnuMailCloseClick();
    void trayUpdateDblClick();
    void mnuCloseUpdateClick();

    // The texts fixed when the program is built; a test may point the version file elsewhere.
    std::string UpdateVersionURL;
    std::string MakerHomePageURL;

    // State of the last or running check, for the main window and tests.
    int MailTotal() const { return MailTotal_; }
    const std::string& MailServer() const { return MailServer_; }
    const std::string& MailUserName() const { return MailUserName_; }
    const std::string& VersionLine() const { return VersionLine_; }
    bool MailCheckRunning() const { return mailRunning_; }
    bool UpdateCheckRunning() const { return updateRunning_; }
    // "Total - Unknown", "Total - No messages", "Total - 1 message", "Total - n messages".
    static std::string TotalText(int total);

    klom::qtplatform::Pop3Client& pop3General() { return pop3General_; }
    klom::qtplatform::HttpClient& httpCheckForUpdates() { return httpCheckForUpdates_; }

private:
    using Pop3State = klom::qtplatform::Pop3Client::State;

    // One step of an account: the request, then the wait until reached() or a failure.
    bool RunMailStep(bool (klom::qtplatform::Pop3Client::*request)(), const std::function<bool()>& reached);
    void ExecuteMailCheckRequest(bool (klom::qtplatform::Pop3Client::*request)());
    void WaitSeconds(int seconds);
    // Runs the event loop until done() holds; done() is asked again after every event of
    // the clients and timers of this class.
    void WaitUntil(const std::function<bool()>& done);
    void Recheck();
    void StartMailApplication();

    void pop3GeneralRequestDone(klom::qtplatform::Pop3Client::Request request, int error);
    void timerTimeoutTimer();
    void timerTimeout2Timer();

    TMailCheckHooks hooks_;
    klom::qtplatform::Pop3Client pop3General_;
    klom::qtplatform::HttpClient httpCheckForUpdates_;
    std::unique_ptr<klom::platform::ITimer> timerTimeout_;
    std::unique_ptr<klom::platform::ITimer> timerTimeout2_;

    std::string MailServer_;
    std::string MailUserName_;
    int MailTotal_ = -1;
    bool MailStatDone_ = false;
    bool MailRequestFailed_ = false;
    std::string VersionLine_;

    bool mailRunning_ = false;
    bool updateRunning_ = false;
    bool updateDone_ = false;
    int updateError_ = 0;

    struct Wait {
        QEventLoop* loop;
        const std::function<bool()>* done;
    };
    std::vector<Wait> waits_; // innermost last: the checks may nest inside each other's waits
};
