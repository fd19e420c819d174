#pragma once
// The web page checking run: the results rows, the scheduler that keeps up to
// (Simultaneous_Connections + 1) x 5 requests under way, the time-outs and retries, the request
// events with the verdict, the frame pages, and the run log. It runs on the GUI thread inside a
// nested event loop; the tools window shows its rows.
#include "untFavourites.h"
#include "untNotifyState.h"
#include "untWebNotifyTexts.h"

#include <QObject>

#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QEventLoop;
class QFile;

namespace klom::platform {
class ITimer;
}
namespace klom::qtplatform {
class HttpClient;
}

class TWebNotifyRun : public QObject {
    Q_OBJECT
public:
    explicit TWebNotifyRun(QObject* parent = nullptr);
    ~TWebNotifyRun() override;

    // Told after every change of a row (its number), after rows were added or reordered
    // (-1), and once a turn for the caption.
    std::function<void(int row)> onRowChanged;
    std::function<void()> onTurn;

    std::vector<TResultRow>& Rows() { return rows_; }
    const std::vector<TResultRow>& Rows() const { return rows_; }

    // Go's preparation: one waiting row per included favourite, sorted by state then title;
    // the old page files deleted.
    void PrepareWebNotifyResults(const std::vector<TFavouriteRow>& included);
    // One run over the rows as they stand; returns when it has ended (all rows finished, or
    // stopped and every aborted request settled). Does nothing while another run is under way.
    void RunWebNotifyChecks();
    // Ends the run: every request under way is aborted; their completions settle their rows.
    void Stop();

    bool Running() const { return running_; }
    bool StopRequested() const { return stopRequested_; }
    bool HasPendingResults() const;
    int FindWaitingResult() const;
    bool IsResultRequestActive(int row) const;
    int CountUpdatedResults() const;
    int ActiveRequestCount() const { return activeRequests_; }

    // The sort of the list; a change during a run applies when the run has ended.
    std::string ResultsSortColumn = "-";
    std::string ResultsSortOrder = "Descending";
    void SortRows();

    // The page file of a row: the program folder + "Logs/" + row + ".htm".
    static std::string BodyFile(int row);
    // A page larger than this is cut off and counts as not complete.
    static constexpr std::size_t MaxPageBytes = std::size_t{8} * 1024 * 1024;
    // How often the time-outs are checked while a run waits.
    static constexpr int TimeoutCheckMs = 250;
    // The most frame page rows one page adds; the rest are logged as skipped.
    static constexpr std::size_t MaxFramePages = 100;

private:
    struct Request {
        klom::qtplatform::HttpClient* client = nullptr;
        std::unique_ptr<QFile> body;
        std::uint64_t run = 0;
        int replyStatus = 0; // of the reply's status line, kept across an abort after the header
    };

    void Turn();
    void QueueTurn();
    void StartRow(int row);
    void CheckResultTimeouts();
    void AbortResultRequest(int row);
    Request* RequestOf(klom::qtplatform::HttpClient* client);

    void HeaderBegin(klom::qtplatform::HttpClient* client);
    void HeaderLine(klom::qtplatform::HttpClient* client, const std::string& line);
    void HeaderEnd(klom::qtplatform::HttpClient* client);
    void DocBegin(klom::qtplatform::HttpClient* client);
    void DocData(klom::qtplatform::HttpClient* client);
    void DocEnd(klom::qtplatform::HttpClient* client);
    void RequestDone(klom::qtplatform::HttpClient* client, int error);
    void AddFramePages(const std::string& bytes, std::string url, int parent);
    bool DateOnly(const TResultRow& row) const;
    void SendBack(TResultRow& row); // state 0 with Size, Last Updated and Frames "-"

    std::string ActivityNow() const;
    void Log(int row, const std::string& event);
    void Changed(int row);
    void Finish(); // quits the run's loop once nothing is outstanding

    std::vector<TResultRow> rows_;
    std::vector<double> lastUpdated_; // the date of each row's Last Updated, 0 for "-"
    std::vector<Request> requests_;   // the clients under way, in start order
    TNotifySections stored_;
    std::unique_ptr<klom::platform::ITimer> timeoutTimer_;
    QEventLoop* loop_ = nullptr;
    std::ofstream log_;
    bool running_ = false;
    bool stopRequested_ = false;
    bool turnQueued_ = false;
    int activeRequests_ = 0;
    std::uint64_t run_ = 0;
};
