/*
 * Checks a list of web pages for changes by downloading each one and comparing its date and size
 * with the values stored for it. PrepareWebNotifyResults fills the rows, and RunWebNotifyChecks
 * then blocks in a local event loop in which Turn starts waiting rows, until Finish ends the loop.
 * A row's index ties everything together: it is the client's tag, the name of the body file and
 * the index into lastUpdated_, so rows may be reordered only while no request exists. Image
 * carries a row's progress: 0 waits, 1 to 3 are under way, 4 is unchanged, 5 has failed and 6 has
 * changed. RequestDone is where a finished request is judged, and it either settles the row or
 * sends it back to 0 for another try.
 */
#include "untWebNotifyRun.h"

#include "platform/Clock.h"
#include "platform/Services.h"
#include "platform/qt/HttpClient.h"
#include "untCodepage.h"
#include "untLogFiles.h"
#include "untServices.h"
#include "untSettings.h"
#include "untText.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <filesystem>

using klom::platform::services;
using klom::qtplatform::HttpClient;

namespace {

std::string logsFolder()
{
    // The folder name is appended as plain text, so programFolder() has to end with a separator.
    return services().folders->programFolder() + "Logs/";
}

std::string dateText(double value)
{
    return DateTimeToStr(value);
}

void removeFile(const std::string& path)
{
    // With an error_code the call does not throw: a missing file or a failed removal is ignored. A
    // symbolic link is removed itself, not its target.
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

} // namespace

TWebNotifyRun::TWebNotifyRun(QObject* parent) : QObject(parent) {}

TWebNotifyRun::~TWebNotifyRun()
{
    for (auto& r : requests_)
        if (r.client) {
            // Disconnecting comes before abort(), so that no completion signal reaches an object
            // that is already being destroyed.
            r.client->disconnect(this);
            r.client->abort();
            r.client->deleteLater();
        }
}

std::string TWebNotifyRun::BodyFile(int row)
{
    return logsFolder() + std::to_string(row) + ".htm";
}

bool TWebNotifyRun::HasPendingResults() const
{
    // Rows under way count as pending too, not just waiting ones: states 0 to 3 are open, 4 to 6
    // are settled.
    return std::any_of(rows_.begin(), rows_.end(), [](const TResultRow& r) { return r.Image < 4; });
}

int TWebNotifyRun::FindWaitingResult() const
{
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].Image == 0)
            return static_cast<int>(i);
    return -1;
}

bool TWebNotifyRun::IsResultRequestActive(int row) const
{
    return std::any_of(requests_.begin(), requests_.end(),
                       [&](const Request& r) { return r.client && r.client->tag() == row; });
}

int TWebNotifyRun::CountUpdatedResults() const
{
    return static_cast<int>(
        std::count_if(rows_.begin(), rows_.end(), [](const TResultRow& r) { return r.Image == 6; }));
}

void TWebNotifyRun::SortRows()
{
    // The dates live in a vector of their own, parallel to rows_. Sorting an index list and
    // rebuilding both vectors from it keeps each date with its row.
    lastUpdated_.resize(rows_.size(), 0.0);
    std::vector<std::size_t> order(rows_.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return ResultsCompare(rows_[a], rows_[b], ResultsSortColumn, ResultsSortOrder) < 0;
    });
    std::vector<TResultRow> rows;
    std::vector<double> dates;
    rows.reserve(rows_.size());
    for (std::size_t i : order) {
        rows.push_back(std::move(rows_[i]));
        dates.push_back(lastUpdated_[i]);
    }
    rows_ = std::move(rows);
    lastUpdated_ = std::move(dates);
}

void TWebNotifyRun::PrepareWebNotifyResults(const std::vector<TFavouriteRow>& included)
{
    // Clients find their row by index, so the list must not be replaced while a run or a request
    // is alive.
    if (running_ || !requests_.empty())
        return;
    ResultsSortColumn = "-";
    ResultsSortOrder = "Descending";
    stored_.Load();
    rows_.clear();
    for (const auto& favourite : included) {
        TResultRow row;
        row.Title = favourite.Title;
        row.Frames = stored_.GetStoredFrames(favourite.URL);
        row.URL = favourite.URL;
        row.Filename = favourite.Filename;
        row.ParentURL = favourite.URL;
        rows_.push_back(std::move(row));
    }
    lastUpdated_.assign(rows_.size(), 0.0);
    SortRows();
    // Body files are named by row number, so those of the previous list would otherwise pass for
    // pages of the new rows.
    DeleteFilesByMask(logsFolder() + "*.htm");
    Changed(-1);
}

std::string TWebNotifyRun::ActivityNow() const
{
    // The 32-bit millisecond counter; "0" means never started, so a counter at 0 shows 1.
    const auto now = static_cast<std::uint32_t>(services().clock->tickMs());
    return std::to_string(now == 0 ? 1u : now);
}

void TWebNotifyRun::Log(int row, const std::string& event)
{
    if (!log_.is_open())
        return;
    // The file is opened in binary mode, so the line end is written out here in full. Flushing
    // each line keeps the events so far in the file even if the program ends abruptly.
    log_ << Utf8ToCp1252(dateText(services().clock->now()) + " - Item " + std::to_string(row) + event)
         << "\r\n";
    log_.flush();
}

void TWebNotifyRun::Changed(int row)
{
    // A row of -1 stands for the whole list, used after rows were replaced, reordered or added.
    if (onRowChanged)
        onRowChanged(row);
}

// Returns only when the run is over, but events are still handled meanwhile, so running_ has to
// turn away a second call. Rows already at 4 to 6 keep their result, because only rows at 0 are
// started; that lets a stopped run be continued.
void TWebNotifyRun::RunWebNotifyChecks()
{
    if (running_)
        return;
    running_ = true;
    ++run_;
    stopRequested_ = false;
    ResultsSortColumn = "-";
    ResultsSortOrder = "Descending";
    SortRows();
    Changed(-1);
    stored_.Load();
    lastUpdated_.resize(rows_.size(), 0.0);

    MakeLogsFolder(services().folders->programFolder());
    const std::string logFile = logsFolder() + "notify.bin";
    // A Logs folder that cannot be looked into leaves the run without a log, not the program
    // ended by an error.
    std::error_code existsError;
    // The last run's log is copied before it is removed below. A failed copy does not stop the
    // run.
    if (Settings.Backup_Log && std::filesystem::exists(logFile, existsError)) {
        std::error_code ec;
        std::filesystem::copy_file(logFile, logsFolder() + "notify.bak",
                                   std::filesystem::copy_options::overwrite_existing, ec);
    }
    // A new file each run: whatever stood at the path (a FIFO included) is never opened.
    removeFile(logFile);
    log_.open(logFile, std::ios::binary | std::ios::trunc);
    if (log_.is_open()) {
        std::error_code ec;
        std::filesystem::permissions(
            logFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, ec);
        log_ << Utf8ToCp1252("Log Created : " + dateText(services().clock->now())) << "\r\n";
        log_.flush();
    }

    QEventLoop loop;
    loop_ = &loop;
    // Turns normally follow from starts and completions. A server that falls silent causes
    // neither, so this timer makes sure that time-outs are still noticed.
    timeoutTimer_ = services().clock->createTimer();
    timeoutTimer_->setInterval(TimeoutCheckMs);
    timeoutTimer_->setOnTimer([this] { Turn(); });
    timeoutTimer_->setEnabled(true);
    QueueTurn();
    loop.exec();
    timeoutTimer_.reset();
    // A turn still queued at this point finds loop_ null and does nothing.
    loop_ = nullptr;

    // No request is left here, so the indexes may change again.
    SortRows();
    Changed(-1);
    log_.close();
    running_ = false;
}

void TWebNotifyRun::Stop()
{
    // Set before the aborts, so that a turn following a completion starts no further row. The next
    // run clears it.
    stopRequested_ = true;
    // A copy: the completions that follow remove their clients from the list.
    std::vector<HttpClient*> clients;
    for (const auto& r : requests_)
        if (r.client)
            clients.push_back(r.client);
    for (auto* client : clients)
        client->abort();
    // With no request active there is no completion to end the loop, so a turn has to do it.
    QueueTurn();
}

void TWebNotifyRun::QueueTurn()
{
    // At most one turn is waiting at a time, however many events ask for one.
    if (turnQueued_ || !loop_)
        return;
    turnQueued_ = true;
    // The zero timer goes back to the event loop between two turns, so starting many rows does not
    // block the window. The flag is cleared before Turn(), which may queue the next turn itself.
    QTimer::singleShot(0, this, [this] {
        turnQueued_ = false;
        Turn();
    });
}

void TWebNotifyRun::Finish()
{
    // Even after a stop the loop runs on until the last aborted request has reported back, since
    // RequestDone still needs the list and its files.
    if (loop_ && requests_.empty() && (stopRequested_ || !HasPendingResults()))
        loop_->quit();
}

void TWebNotifyRun::Turn()
{
    if (!loop_)
        return;
    if (stopRequested_ || !HasPendingResults()) {
        Finish();
        return;
    }
    // The setting counts in steps of five: 0 allows 5 requests at once, 3 allows 20, and 9 or more
    // allows 50.
    const int allowed = (std::clamp(Settings.Simultaneous_Connections, 0, 9) + 1) * 5;
    if (activeRequests_ < allowed) {
        const int r = FindWaitingResult();
        // A row sent back after a time-out can be waiting while its aborted request has not
        // finished yet. A second request would share its tag and its body file.
        if (r != -1 && !IsResultRequestActive(r)) {
            // One row is started per turn; the queued turn takes the next one until the limit is
            // reached or no row waits.
            StartRow(r);
            QueueTurn();
        }
    }
    CheckResultTimeouts();
    if (onTurn)
        onTurn();
}

void TWebNotifyRun::StartRow(int r)
{
    TResultRow& row = rows_[static_cast<std::size_t>(r)];
    row.SetState(1);
    Log(r, ": CONNECTING");
    ++activeRequests_;
    auto* client = new HttpClient(this);
    client->setTag(r);
    client->setUrl(row.URL);
    if (!Settings.Proxy.empty()) {
        client->setProxy(Settings.Proxy);
        client->setProxyPort(Settings.Proxy_Port);
        Log(r, ": PROXY - " + LogSafe(Settings.Proxy) + ":" + std::to_string(Settings.Proxy_Port));
    } else {
        client->setProxy("");
        Log(r, ": PROXY - NONE");
    }
    if (!Settings.Proxy_UserName.empty()) {
        client->setProxyUsername(Settings.Proxy_UserName);
        client->setProxyPassword(Settings.Proxy_Password);
        Log(r, ": PROXY - AUTHENTICATE - ");
    } else {
        client->setProxyUsername("");
        client->setProxyPassword("");
        Log(r, ": PROXY - AUTHENTICATE - NONE");
    }
    Request request;
    request.client = client;
    request.run = run_;
    // A new file each request: a FIFO left at the path would block the open (and the whole
    // program with it), and a link would have the page written over whatever it points to.
    const std::string bodyFile = BodyFile(r);
    std::error_code ec;
    // symlink_status does not follow links, so a link to a directory is removed like a file, while
    // a real directory is left alone.
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(bodyFile, ec)))
        removeFile(bodyFile);
    request.body = std::make_unique<QFile>(QString::fromStdString(bodyFile));
    request.body->open(QIODevice::WriteOnly | QIODevice::Truncate);
    // The client keeps a bare pointer. It stays valid when the Request is moved into the vector or
    // the vector grows, because the file itself is held by a unique_ptr.
    client->setReceiveStream(request.body.get());
    // The entry must be in the list before get(), because RequestDone ignores a client it cannot
    // find there.
    requests_.push_back(std::move(request));

    connect(client, &HttpClient::headerBegin, this, [this, client] { HeaderBegin(client); });
    connect(client, &HttpClient::headerLine, this,
            [this, client](const std::string& line) { HeaderLine(client, line); });
    connect(client, &HttpClient::headerEnd, this, [this, client] { HeaderEnd(client); });
    connect(client, &HttpClient::documentBegin, this, [this, client] { DocBegin(client); });
    connect(client, &HttpClient::documentData, this,
            [this, client](const char*, qint64) { DocData(client); });
    connect(client, &HttpClient::documentEnd, this, [this, client] { DocEnd(client); });
    connect(client, &HttpClient::requestDone, this,
            [this, client](int error, const std::string&) { RequestDone(client, error); });

    // Set before the request starts, so that the time-out also covers a connection that never gets
    // an answer.
    row.Activity = ActivityNow();
    Log(r, ": START - " + LogURL(row.URL));
    Changed(r);
    if (!client->get()) {
        Log(r, ": EXCEPTION - " + std::to_string(client->statusCode()) + " " + LogSafe(client->startError()));
        // A request that never started gets no completion of its own: settle it now, so that its
        // client leaves the list and the row is retried or given up like any failure.
        RequestDone(client, HttpClient::ConnectFailed);
    }
}

// The pointer is good only until requests_ next gains or loses an entry.
TWebNotifyRun::Request* TWebNotifyRun::RequestOf(HttpClient* client)
{
    for (auto& r : requests_)
        if (r.client == client)
            return &r;
    return nullptr;
}

void TWebNotifyRun::CheckResultTimeouts()
{
    const auto now = static_cast<std::uint32_t>(services().clock->tickMs());
    // The setting is a step, not a time: 0 gives 10 seconds, 2 gives 30 and 5 or more gives 60.
    // The limit applies to the silence since the last sign of activity, not to the whole download.
    const std::uint32_t limit =
        static_cast<std::uint32_t>((std::clamp(Settings.Web_Notify_Time_Out, 0, 5) + 1) * 10000);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        TResultRow& row = rows_[i];
        if (row.Activity == "0" || row.Image >= 4)
            continue;
        // For example, a start at 4294967000 and a counter now at 704 give 1000 ms, not a negative
        // time.
        const auto since = static_cast<std::uint32_t>(std::stoul(row.Activity));
        // Unsigned arithmetic counts across the counter's wrap.
        if (static_cast<std::uint32_t>(now - since) <= limit)
            continue;
        const int r = static_cast<int>(i);
        AbortResultRequest(r);
        if (row.RetryCount() >= Settings.Web_Notify_Retries) {
            row.SetState(5);
            row.Size = row.LastUpdated = row.Frames = "-";
            lastUpdated_[i] = 0.0;
            Log(r, ": TIMEOUT - USED RETRIES");
        } else {
            row.Retries = std::to_string(row.RetryCount() + 1);
            SendBack(row);
            lastUpdated_[i] = 0.0;
            Log(r, ": TIMEOUT - RETRY(" + row.Retries + ")");
        }
        Changed(r);
    }
}

void TWebNotifyRun::AbortResultRequest(int row)
{
    for (auto& r : requests_)
        if (r.client && r.client->tag() == row) {
            // Leaves the loop right after the abort, since a completion may remove the entry from
            // requests_ while it is being walked.
            r.client->abort();
            Log(row, ": ABORT");
            return;
        }
}

void TWebNotifyRun::SendBack(TResultRow& row)
{
    // State 0 lets FindWaitingResult pick the row again, and Activity "0" keeps it out of the
    // time-out check until then. Retries is left alone, and the caller resets the matching entry
    // of lastUpdated_.
    row.SetState(0);
    row.Size = row.LastUpdated = row.Frames = "-";
    row.Activity = "0";
}

// Tells whether the date alone decides. That needs a date in the row, and either size checking is
// off or the date is preferred and Frames is "No". With any other Frames value the body is still
// fetched when sizes are checked.
bool TWebNotifyRun::DateOnly(const TResultRow& row) const
{
    return (Settings.Use_Last_Updated_Only && row.LastUpdated != "-" && row.Frames == "No") ||
           (!Settings.Web_Notify_Page_Size_Changes && row.LastUpdated != "-");
}

void TWebNotifyRun::HeaderBegin(HttpClient* client)
{
    TResultRow& row = rows_[static_cast<std::size_t>(client->tag())];
    row.Image = 2; // the caption keeps "1" until the first body chunk
    Changed(client->tag());
}

void TWebNotifyRun::HeaderLine(HttpClient* client, const std::string& line)
{
    const int r = client->tag();
    TResultRow& row = rows_[static_cast<std::size_t>(r)];
    Log(r, ": HEADER - " + LogSafe(line));
    row.Activity = ActivityNow();
    std::string up = line;
    for (char& c : up)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    // "Last-Modified: " is 15 characters long, so the date starts at offset 15; the size test
    // makes sure something follows. The search runs on an upper-case copy because header names may
    // come in any case.
    if (up.find("LAST-MODIFIED") != std::string::npos && line.size() > 15) {
        // A date not in the form servers must send leaves the column as it was.
        if (const auto date = ParseLastModifiedDate(std::string_view(line).substr(15))) {
            row.LastUpdated = dateText(*date);
            lastUpdated_[static_cast<std::size_t>(r)] = *date;
        }
    }
    Changed(r);
}

void TWebNotifyRun::HeaderEnd(HttpClient* client)
{
    const int r = client->tag();
    // Kept before any abort below, so that RequestDone can still judge by the server's own status
    // when the body was cut off on purpose.
    if (Request* request = RequestOf(client))
        request->replyStatus = client->statusCode();
    const TResultRow& row = rows_[static_cast<std::size_t>(r)];
    if (!Settings.Web_Notify_Page_Size_Changes) {
        Log(r, ": ABORT - NOT CHECKING FOR SIZE CHANGE");
        AbortResultRequest(r);
    } else if (Settings.Use_Last_Updated_Only && row.LastUpdated != "-" && row.Frames == "No") {
        Log(r, ": ABORT - LAST UPDATED HEADER FOUND");
        AbortResultRequest(r);
    }
}

void TWebNotifyRun::DocBegin(HttpClient* client)
{
    const int r = client->tag();
    TResultRow& row = rows_[static_cast<std::size_t>(r)];
    row.Size = "0";
    Log(r, ": DATA BEGIN - " + LogURL(row.URL) + " - " + row.Size);
    Changed(r);
}

void TWebNotifyRun::DocData(HttpClient* client)
{
    const int r = client->tag();
    TResultRow& row = rows_[static_cast<std::size_t>(r)];
    row.Activity = ActivityNow();
    // States 2 and 3 alternate with each chunk, so the row's image shows that data is arriving.
    if (row.Image == 2)
        row.SetState(3);
    else if (row.Image == 3)
        row.SetState(2);
    const Request* request = RequestOf(client);
    const qint64 size = request && request->body ? request->body->size() : 0;
    row.Size = std::to_string(size);
    Log(r, ": DATA - " + LogURL(row.URL) + " - " + row.Size);
    Changed(r);
    // Ends an oversized or endless page. The test follows the arrival of a chunk, so the file can
    // end up somewhat larger than the limit.
    if (static_cast<std::size_t>(size) > MaxPageBytes)
        AbortResultRequest(r);
}

void TWebNotifyRun::DocEnd(HttpClient* client)
{
    const int r = client->tag();
    const TResultRow& row = rows_[static_cast<std::size_t>(r)];
    Log(r, ": DATA END - " + LogURL(row.URL) + " - " + row.Size);
}

void TWebNotifyRun::RequestDone(HttpClient* client, int error)
{
    const int r = client->tag();
    Request* request = RequestOf(client);
    // A client no longer in the list was settled before. Returning here keeps activeRequests_ from
    // being lowered twice for one request.
    if (!request)
        return;
    // Every request finishes within its own run: the run waits for its aborted requests.
    TResultRow& row = rows_[static_cast<std::size_t>(r)];
    const std::size_t index = static_cast<std::size_t>(r);
    const int status = client->statusCode();
    const int replyStatus = request->replyStatus ? request->replyStatus : status;
    Log(r, ": FINISHED - StatusCode = " + std::to_string(status) + " " + LogURL(row.URL) +
               " Error = " + std::to_string(error));

    qint64 bodySize = 0;
    if (request->body) {
        bodySize = request->body->size();
        request->body->close();
    }
    row.Size = std::to_string(bodySize);
    const double current = row.LastUpdated == "-" ? NullNotifyDate() : lastUpdated_[index];

    // The client leaves the list now and is released once this handler has returned.
    client->disconnect(this);
    // The stream is detached first, because erasing the entry destroys the file it points to.
    client->setReceiveStream(nullptr);
    client->deleteLater();
    requests_.erase(std::find_if(requests_.begin(), requests_.end(),
                                 [&](const Request& q) { return q.client == client; }));
    request = nullptr;

    const std::string bodyFile = BodyFile(r);
    // Decided before Frames is overwritten below, so it follows the same value that HeaderEnd
    // used.
    const bool dateOnly = DateOnly(row);
    bool complete = false;
    std::string bytes;
    if (dateOnly) {
        row.Size = "-";
        removeFile(bodyFile);
    } else if (bodySize == 0) {
        removeFile(bodyFile);
    } else {
        // Reads a little beyond MaxPageBytes to leave room for the chunk that crossed the limit.
        bytes = ReadPageFile(bodyFile, MaxPageBytes + (1 << 20));
        complete = TextContainsHtmlEnd(bytes);
        const bool frameset = TextContainsFrameset(bytes);
        row.Frames = frameset ? "Yes" : "No";
        Log(r, frameset ? ": OK - FRAMES FOUND" : ": OK - NO FRAMES FOUND");
        if (complete) {
            Log(r, ": OK - </HTML> FOUND");
        } else if (frameset) {
            // A frameset page counts as complete without its closing tag; any other page lacking
            // it is taken as cut short and tried again.
            Log(r, ": OK - NO </HTML> BUT <FRAMESET> FOUND");
            complete = true;
        } else {
            Log(r, ": ERROR - NO </HTML>");
        }
    }
    if (!dateOnly && bodySize == 0)
        Log(r, ": ERROR - NO </HTML>");

    const double storedDate = stored_.GetStoredLastUpdated(row.URL);
    if (!dateOnly && status == 200 && complete) {
        const long long storedSize = stored_.GetStoredLastSize(row.URL);
        Log(r, ": UPDATED? - STORED - " + dateText(storedDate) + " / CURRENT - " + dateText(current));
        Log(r, ": UPDATED? - STORED - " + std::to_string(storedSize) + " / CURRENT - " +
                   std::to_string(bodySize));
        // A setting of 3 becomes a margin of 30, and 10 or more becomes 100.
        const int margin = std::clamp(Settings.Web_Notify_Page_Size_Margin, 0, 10) * 10;
        const bool sizeChanged =
            Settings.Web_Notify_Page_Size_Changes && IsSizeOutsideMargin(storedSize, bodySize, margin);
        // The dates are compared as text, so a difference that the text does not show is no
        // change.
        const bool dateChanged =
            Settings.Web_Notify_Last_Updated_Changes && dateText(storedDate) != dateText(current);
        row.SetState(sizeChanged || dateChanged ? 6 : 4);
        // Only a row without a parent adds frame pages, so frames inside a frame page are not
        // followed.
        if (Settings.Recurse_Frame_Pages && row.Parent == "-")
            AddFramePages(bytes, row.URL, r);
    } else if (dateOnly && replyStatus == 200) {
        // Only a page that was there judges by its date: an error page's date says nothing.
        Log(r, ": UPDATED? - STORED - " + dateText(storedDate) + " / CURRENT - " + dateText(current));
        const bool dateChanged =
            Settings.Web_Notify_Last_Updated_Changes && dateText(storedDate) != dateText(current);
        row.SetState(dateChanged ? 6 : 4);
    }

    // Fetched again because appending can move the rows in memory, which leaves the earlier
    // reference invalid.
    TResultRow& settled = rows_[index]; // frame pages may have been appended
    // Catches whatever was not judged above, such as a complete page sent with status 404. With
    // two retries allowed, failures at counts 0 and 1 send the row back and one at count 2 settles
    // it at 5.
    if (settled.Image < 4 || (!dateOnly && !complete)) {
        if (settled.RetryCount() < Settings.Web_Notify_Retries) {
            settled.Retries = std::to_string(settled.RetryCount() + 1);
            SendBack(settled);
            lastUpdated_[index] = 0.0;
            removeFile(bodyFile);
            Log(r, ": RETRY(" + settled.Retries + ") - ERROR - " + std::to_string(error));
        } else {
            settled.SetState(5);
            settled.Size = settled.LastUpdated = settled.Frames = "-";
            lastUpdated_[index] = 0.0;
            removeFile(bodyFile);
            Log(r, ": RETRY - ERROR - USED RETRIES");
        }
    }
    Changed(r);

    --activeRequests_;
    if (requests_.empty() && !HasPendingResults()) {
        stopRequested_ = true;
        Log(r, ": ALL FINISHED");
    }
    // The finished request has freed a place, so a turn is queued to fill it; Finish then ends the
    // loop if nothing is left.
    QueueTurn();
    Finish();
}

// The address is taken by value, because the caller passes a string inside rows_ that the appends
// below could move.
void TWebNotifyRun::AddFramePages(const std::string& bytes, std::string url, int parent)
{
    // A copy for the same reason: a reference would not survive the first append that makes the
    // vector grow.
    const TResultRow parentRow = rows_[static_cast<std::size_t>(parent)];
    std::vector<std::string> addresses = FramePageAddresses(bytes, url);
    // A page with frame tags without end must not fill the list.
    if (addresses.size() > MaxFramePages) {
        Log(parent, ": SKIP FRAME PAGES - " + std::to_string(addresses.size() - MaxFramePages) +
                        " more than " + std::to_string(MaxFramePages));
        addresses.resize(MaxFramePages);
    }
    for (const std::string& address : addresses) {
        TResultRow row;
        row.Title = parentRow.Title;
        row.Frames = stored_.GetStoredFrames(address);
        row.URL = address;
        row.Filename = parentRow.Filename;
        row.Parent = std::to_string(parent);
        row.ParentURL = parentRow.URL;
        rows_.push_back(std::move(row));
        // Each new row needs its date entry at the same index, or the two vectors would drift
        // apart.
        lastUpdated_.push_back(0.0);
        Log(parent, ": ADD FRAME PAGE - " + LogURL(address) + ":" + std::to_string(parent));
    }
    Changed(-1);
}
