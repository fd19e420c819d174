/*
 * Asks POP3 accounts how many messages wait, and fetches a version file over HTTP to compare with
 * the built-in version; both results reach the main window through hooks. Each check runs straight
 * down in one function and, where it needs a reply, sits in WaitUntil, which runs a nested event
 * loop. The clients' signals and the mail check's timers lead to Recheck, which ends the waits
 * whose condition has come true. A new event source must call Recheck too, or a wait may not
 * notice its change. mailRunning_ and updateRunning_ keep each check from being entered twice,
 * though the two may overlap.
 */
#include "untMailCheck.h"

#include "platform/Services.h"
#include "untCodepage.h"
#include "untServices.h"
#include "untSettings.h"
#include "untTables.h"

#include <QEventLoop>
#include <QFile>
#include <algorithm>
#include <cstdint>
#include <limits>

using klom::platform::services;
using klom::qtplatform::HttpClient;
using klom::qtplatform::Pop3Client;

namespace {

// A per-request time-out of (Time_Out + 1) x 10 seconds; a stored value far out of range
// must not overflow the interval.
int MailTimeoutMs(std::int32_t timeOut)
{
    // Widened to 64 bits before the sum and the product, then clamped: 2 gives 30000 ms, -1 and
    // below give 0, and 2147483647 gives 21474836480000, which is cut to 2147483647.
    const std::int64_t ms = (static_cast<std::int64_t>(timeOut) + 1) * 10000;
    return static_cast<int>(std::clamp<std::int64_t>(ms, 0, std::numeric_limits<int>::max()));
}

// The first line of a text file as a text reader gives it: up to CR, LF or the end.
std::string FirstLine(const QByteArray& bytes)
{
    // The line break is left out so that the result can be compared with ProgramVersion: "0.62
    // (BETA)" followed by CR LF gives "0.62 (BETA)". Empty input or a leading line break gives an
    // empty string.
    qsizetype end = 0;
    while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
        ++end;
    return Cp1252ToUtf8(std::string_view(bytes.constData(), static_cast<std::size_t>(end)));
}

} // namespace

TMailCheck::TMailCheck(TMailCheckHooks hooks, QObject* parent)
    : QObject(parent), UpdateVersionURL(KLOM_UPDATE_VERSION_URL), MakerHomePageURL(KLOM_MAKER_HOME_PAGE_URL),
      hooks_(std::move(hooks))
{
    // No interval is set here: CheckMail sets it from Settings for each account it asks, so a
    // changed Time_Out counts from the next account on.
    timerTimeout_ = services().clock->createTimer();
    timerTimeout_->setOnTimer([this] { timerTimeoutTimer(); });
    timerTimeout2_ = services().clock->createTimer();
    timerTimeout2_->setInterval(UpdateTimeoutMs);
    timerTimeout2_->setOnTimer([this] { timerTimeout2Timer(); });

    connect(&pop3General_, &Pop3Client::requestDone, this,
            [this](Pop3Client::Request request, int error, const std::string&) {
                pop3GeneralRequestDone(request, error);
            });
    // A state change alone can complete a step, because the conditions given to RunMailStep look
    // at protocolState().
    connect(&pop3General_, &Pop3Client::stateChanged, this, [this] { Recheck(); });
    connect(&httpCheckForUpdates_, &HttpClient::requestDone, this, [this](int error, const std::string&) {
        updateDone_ = true;
        updateError_ = error;
        Recheck();
    });
}

TMailCheck::~TMailCheck() = default;

// -1 is what MailTotal_ holds until some account has answered STAT, so "Unknown" differs from a
// counted zero.
std::string TMailCheck::TotalText(int total)
{
    if (total == -1)
        return "Total - Unknown";
    if (total == 0)
        return "Total - No messages";
    if (total == 1)
        return "Total - 1 message";
    return "Total - " + std::to_string(total) + " messages";
}

// Takes the accounts one after another over the single client: connect, user, pass, stat, then
// quit. The counts are added up in pop3GeneralRequestDone, not here, so an account that fails
// simply adds nothing and the next one is still asked.
void TMailCheck::CheckMail(bool All)
{
    // The applications timer of a later call could fire inside a check's wait.
    if (mailRunning_)
        return;
    mailRunning_ = true;
    if (hooks_.SetCheckForMailEnabled)
        hooks_.SetCheckForMailEnabled(false);
    MailTotal_ = -1;

    // The table is counted from 1, and the first entry without a server ends it; entries behind
    // such a gap are not reached.
    for (int i = 1; i <= typPOP3Table::Capacity && !POP3Entries[i].Server.empty(); ++i) {
        // The table may be reloaded while a step waits: each account is taken as it stands.
        const typPOP3Information account = POP3Entries[i];
        if (All || account.Include_In_Startup_Check) {
            MailServer_ = account.Server;
            MailUserName_ = account.User_Name;
            pop3General_.setHost(account.Server);
            pop3General_.setUserName(account.User_Name);
            pop3General_.setPassword(account.Password);
            pop3General_.setPort(Settings.Port_Number);
            pop3General_.setMsgNum(0);
            pop3General_.setMsgLines(0);
            timerTimeout_->setInterval(MailTimeoutMs(Settings.Time_Out));

            const auto state = [this] { return pop3General_.protocolState(); };
            // The && chain stops at the first failed step. Connecting waits for WaitingUser only,
            // whereas the two later steps also accept Disconnected, so that a closed connection
            // ends their wait early instead of lasting until the time-out.
            const bool ok =
                RunMailStep(&Pop3Client::connectToServer,
                            [&] { return state() == Pop3State::WaitingUser; }) &&
                RunMailStep(&Pop3Client::user,
                            [&] {
                                return state() == Pop3State::WaitingPass ||
                                       state() == Pop3State::Disconnected;
                            }) &&
                RunMailStep(&Pop3Client::pass, [&] {
                    return state() == Pop3State::Transaction || state() == Pop3State::Disconnected;
                });
            if (ok) {
                // Must be cleared before the request, since a value left from the previous account
                // would end the wait before this account's count arrived. The step's result is not
                // needed: the total is already updated when the flag is set.
                MailStatDone_ = false;
                RunMailStep(&Pop3Client::stat,
                            [&] { return MailStatDone_ || state() == Pop3State::Disconnected; });
            }
        }
        // Quit is sent without RunMailStep, so no time-out applies to it; it gets one full second
        // to close the connection, and whatever is still open then is aborted, leaving the client
        // free for the next account.
        ExecuteMailCheckRequest(&Pop3Client::quit);
        WaitSeconds(1);
        if (pop3General_.protocolState() != Pop3State::Disconnected)
            pop3General_.abort();
    }

    // A total of 0 or -1 stays silent, and so does a count that arrives after the connection was
    // lost.
    if (hooks_.Connected && hooks_.Connected() && MailTotal_ >= 1) {
        if (hooks_.ShowMailIcon)
            hooks_.ShowMailIcon(TotalText(MailTotal_));
        if (hooks_.PlaySoundEvent)
            hooks_.PlaySoundEvent("NewMailNotification");
        if (Settings.Execute_Mail_Application && !Settings.Mail_Application.empty())
            StartMailApplication();
    }

    if (hooks_.SetCheckForMailEnabled)
        hooks_.SetCheckForMailEnabled(true);
    timerTimeout_->setEnabled(false);
    MailRequestFailed_ = false;
    mailRunning_ = false;
}

// Arms the time-out before sending, and clears the failure flag before the request because
// ExecuteMailCheckRequest may set it at once. The result is false for a refused request or a
// time-out; an error reported by the server shows only through the state that reached() looks at.
bool TMailCheck::RunMailStep(bool (Pop3Client::*request)(), const std::function<bool()>& reached)
{
    timerTimeout_->setEnabled(true);
    MailRequestFailed_ = false;
    ExecuteMailCheckRequest(request);
    WaitUntil([&] { return MailRequestFailed_ || reached(); });
    timerTimeout_->setEnabled(false);
    return !MailRequestFailed_;
}

void TMailCheck::ExecuteMailCheckRequest(bool (Pop3Client::*request)())
{
    if (!(pop3General_.*request)())
        MailRequestFailed_ = true;
}

void TMailCheck::WaitSeconds(int seconds)
{
    // Declared before the timer, so it outlives the timer whose handler writes to it.
    bool over = false;
    auto timer = services().clock->createTimer();
    timer->setInterval(seconds * 1000);
    timer->setOnTimer([&] {
        over = true;
        Recheck();
    });
    timer->setEnabled(true);
    WaitUntil([&] { return over; });
}

// Blocks its caller but not the program, as events are still handled in the nested loop. Handlers
// may therefore run, and Settings or the account table may change, before it returns.
void TMailCheck::WaitUntil(const std::function<bool()>& done)
{
    // The condition may already hold, for instance after a refused request. Without this test no
    // further event might come to end the loop.
    if (done())
        return;
    QEventLoop loop;
    // Only addresses are stored. Both objects live in the callers' stack frames, so the entry has
    // to be removed before this function returns.
    waits_.push_back({&loop, &done});
    loop.exec();
    waits_.erase(std::find_if(waits_.begin(), waits_.end(), [&](const Wait& w) { return w.loop == &loop; }));
}

void TMailCheck::Recheck()
{
    // Outer waits are asked as well as the innermost. An outer loop told to quit returns only
    // after the loops nested in it have returned: a mail step that completes during an update
    // check's wait continues once that wait is over.
    for (const Wait& wait : waits_)
        if ((*wait.done)())
            wait.loop->quit();
}

void TMailCheck::pop3GeneralRequestDone(Pop3Client::Request request, int error)
{
    // The first count replaces the -1 and later ones are added: accounts with 3 and 2 messages
    // give 3, then 5. MailStatDone_ is set on an error too, otherwise the STAT step would wait for
    // its time-out.
    if (request == Pop3Client::Request::Stat) {
        // A STAT answered with an error (or cut off) brings no count.
        if (error == Pop3Client::NoError)
            MailTotal_ = MailTotal_ == -1 ? pop3General_.msgCount() : MailTotal_ + pop3General_.msgCount();
        MailStatDone_ = true;
    }
    Recheck();
}

void TMailCheck::timerTimeoutTimer()
{
    // The request itself goes on; the account's steps end and its Quit or Abort closes it.
    MailRequestFailed_ = true;
    Recheck();
}

// Called from outside while CheckMail sits in a wait; the resulting state change reaches Recheck,
// which lets the current step end.
void TMailCheck::AbortMailRequest()
{
    if (pop3General_.protocolState() != Pop3State::Disconnected)
        pop3General_.abort();
}

void TMailCheck::StartMailApplication()
{
    // Started directly with its parameters split into words, never through a shell.
    auto* processes = services().processes;
    klom::platform::StartResult started =
        processes->start(Settings.Mail_Application, Settings.Mail_Application_Parameters, std::string(), 0);
    if (started.ok) {
        // The program does not end the mail application later.
        processes->release(started.process);
        return;
    }
    services().dialogs->message(klom::platform::MessageKind::Error,
                                std::string("Error launching application.") + ParagraphBreak +
                                    started.errorText);
}

// Execute_Mail_Application is not asked here: it governs only the automatic start after a check,
// while a double click needs just a configured application.
void TMailCheck::trayMailDblClick()
{
    if (hooks_.HideMailIcon)
        hooks_.HideMailIcon();
    if (!Settings.Mail_Application.empty())
        StartMailApplication();
}

void TMailCheck::mnuMailCloseClick()
{
    if (hooks_.HideMailIcon)
        hooks_.HideMailIcon();
}

void TMailCheck::CheckForUpdates()
{
    if (updateRunning_)
        return;
    updateRunning_ = true;

    // Both branches write the settings, because the client is reused and would otherwise keep a
    // proxy or user name that has since been removed.
    if (!Settings.Proxy.empty()) {
        httpCheckForUpdates_.setProxy(Settings.Proxy);
        httpCheckForUpdates_.setProxyPort(Settings.Proxy_Port);
    } else {
        httpCheckForUpdates_.setProxy(std::string());
        httpCheckForUpdates_.setProxyPort(0);
    }
    if (!Settings.Proxy_UserName.empty()) {
        httpCheckForUpdates_.setProxyUsername(Settings.Proxy_UserName);
        httpCheckForUpdates_.setProxyPassword(Settings.Proxy_Password);
    } else {
        httpCheckForUpdates_.setProxyUsername(std::string());
        httpCheckForUpdates_.setProxyPassword(std::string());
    }

    // The file is emptied before the request starts, so a failed fetch cannot leave an earlier
    // version line to be read below.
    const QString path = QString::fromStdString(services().folders->programFolder() + "Logs/version.txt");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        updateRunning_ = false;
        klom::platform::ReportFatal("Cannot create file " + path.toStdString() + ". " +
                                    file.errorString().toStdString());
        return;
    }
    httpCheckForUpdates_.setReceiveStream(&file);
    httpCheckForUpdates_.setUrl(UpdateVersionURL);

    timerTimeout2_->setEnabled(true);
    // Reset before get(), so that a reply from an earlier check cannot end this wait and a
    // requestDone raised within get() is not lost.
    updateDone_ = false;
    updateError_ = HttpClient::NoError;
    // A request that cannot start counts as a failed one.
    if (httpCheckForUpdates_.get())
        WaitUntil([this] { return updateDone_; });
    else
        updateError_ = HttpClient::ConnectFailed;
    timerTimeout2_->setEnabled(false);
    // The client holds a pointer to the local file, which must be detached before the file is
    // closed and goes out of scope.
    httpCheckForUpdates_.setReceiveStream(nullptr);

    // Only a whole 2xx reply is the version file; an error page or a cut-off body is not.
    const int status = httpCheckForUpdates_.statusCode();
    if (updateError_ != HttpClient::NoError || status < 200 || status > 299)
        file.resize(0);
    file.close();

    VersionLine_.clear();
    QFile version(path);
    if (version.exists()) {
        if (!version.open(QIODevice::ReadOnly)) {
            updateRunning_ = false;
            klom::platform::ReportFatal("Cannot open file " + path.toStdString() + ". " +
                                        version.errorString().toStdString());
            return;
        }
        // At most 64 KB are read, which bounds the memory used when the reply has no line break.
        VersionLine_ = FirstLine(version.readLine(qint64{64} * 1024));
        version.close();
    }

    // Any difference counts, not only a higher version: "0.61" shows the icon just as "0.63" does.
    // A failed fetch gives an empty line and shows nothing. VersionLine_ is updated even when
    // Check_For_Updates is off.
    if (!VersionLine_.empty() && VersionLine_ != ProgramVersion && Settings.Check_For_Updates &&
        hooks_.ShowUpdateIcon)
        hooks_.ShowUpdateIcon();
    updateRunning_ = false;
}

// Stops only the request; CheckForUpdates continues once requestDone has set updateDone_.
void TMailCheck::timerTimeout2Timer()
{
    httpCheckForUpdates_.abort();
}

void TMailCheck::trayUpdateDblClick()
{
    OpenWithShell(0, MakerHomePageURL, std::string());
    if (hooks_.HideUpdateIcon)
        hooks_.HideUpdateIcon();
}

void TMailCheck::mnuCloseUpdateClick()
{
    if (hooks_.HideUpdateIcon)
        hooks_.HideUpdateIcon();
}
