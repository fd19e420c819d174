#pragma once
// The finger, ping and POP3 pages of the tools window: their host and account lists with the
// entry dialogs, the runs and their output. The tools window creates the three tab sheets empty
// and hands them over; this class builds the controls into them (each control's objectName is
// its own name: lstvFingerGeneral, cmdFinger, memoFingerOutput ...) and runs their handlers.
//
// Nothing here blocks the program: finger and ping are driven by their clients' events, and
// the POP3 check waits step by step in loops that process pending events, so the main window's
// timers and the tools window's other controls keep running meanwhile.
#include "platform/Clock.h"
#include "platform/Ping.h"
#include "platform/qt/FingerClient.h"
#include "platform/qt/Pop3Client.h"
#include "untTables.h"

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QEventLoop;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QWidget;

class TNetToolsPages : public QObject {
    Q_OBJECT
public:
    // The echo request of the ping tool.
    static constexpr int PingSize = 56;
    static constexpr int PingTimeoutMs = 4000;
    static constexpr int PingTTL = 64;

    // form: the tools window (parent of the entry dialogs); the three pages are empty and have
    // no layout.
    TNetToolsPages(QWidget* form, QWidget* tabFinger, QWidget* tabPing, QWidget* tabPOP3);
    ~TNetToolsPages() override;

    // Section selection: each refreshes its list from its table.
    void cmdFingerRefreshClick();
    void cmdPingRefreshClick();
    void cmdPOP3RefreshClick();
    // OK: the list writers.
    void SaveFingerEntries();
    void SavePingEntries();
    void SavePOP3Entries();
    // Closing: stops what may run; harmless when nothing does.
    void cmdFingerCancelClick();
    void cmdPingCancelClick();
    void cmdPOP3CancelClick();
    // After every size change: the list columns keep their shares.
    void ApplyColumnShares();

    // The list handlers.
    void cmdFingerInsertClick();
    void cmdFingerPropertiesClick();
    void cmdFingerRemoveClick();
    void lstvFingerGeneralKeyUp(int key);
    void lstvFingerGeneralDblClick();
    void cmdPingInsertClick();
    void cmdPingPropertiesClick();
    void cmdPingRemoveClick();
    void lstvPingGeneralKeyUp(int key);
    void lstvPingGeneralDblClick();
    void cmdPOP3InsertClick();
    void cmdPOP3PropertiesClick();
    void cmdPOP3RemoveClick();
    void lstvPOP3GeneralKeyUp(int key);
    void lstvPOP3GeneralDblClick();

    // Finger.
    void cmdFingerClick();
    void fingerGeneralSessionConnected(int error);
    void fingerGeneralDataAvailable();
    void fingerGeneralQueryDone(int error);
    // Received text of any chunking, shown line by line: CR, LF or CR LF ends a line, and a
    // run of line ends (also one split between two texts) gives one new line only.
    static void AppendToMemo(QPlainTextEdit* Memo, const std::string& Text);
    // Bytes of a reply as text to show: Windows-1252, every control character but CR, LF and
    // TAB written as \xHH, so that nothing the peer sends is interpreted.
    static std::string PrintableText(const char* bytes, std::size_t size);

    // Ping.
    void cmdPingClick();
    void pingGeneralDnsLookupDone(int error, const std::string& address);
    void pingGeneralEchoRequest();
    void pingGeneralEchoReply(const klom::platform::EchoResult& result);
    void pingGeneralDisplay(const std::string& text);

    // The POP3 check.
    void cmdPOP3Click();
    void pop3GeneralRequestDone(klom::qtplatform::Pop3Client::Request request, int error,
                                const std::string& errorText);
    void pop3GeneralMessageBegin();
    void pop3GeneralMessageLine(const std::string& line);
    void pop3GeneralMessageEnd();
    void pop3GeneralSessionConnected();
    void pop3GeneralSessionClosed();
    void timerTimeoutTimer();

    // Where ping sends its echo requests; the real ICMP service unless a test gave another
    // (not owned; must outlive this object).
    void SetPingService(klom::platform::IIcmpEcho* service) { ping_ = service; }
    klom::platform::IIcmpEcho& pingGeneral();
    klom::qtplatform::FingerClient& fingerGeneral() { return fingerGeneral_; }
    klom::qtplatform::Pop3Client& pop3General() { return pop3General_; }

    bool FingerRunning() const { return fingerRunning_; }
    bool PingRunning() const { return pingRunning_; }
    bool POP3Running() const { return pop3Running_; }

    // The controls, named as the pages' controls.
    QGroupBox* groupFingerGeneral = nullptr;
    QTreeWidget* lstvFingerGeneral = nullptr;
    QPushButton* cmdFingerRefresh = nullptr;
    QPushButton* cmdFingerInsert = nullptr;
    QPushButton* cmdFingerProperties = nullptr;
    QPushButton* cmdFingerRemove = nullptr;
    QPushButton* cmdFinger = nullptr;
    QPushButton* cmdFingerCancel = nullptr;
    QGroupBox* groupFingerOutput = nullptr;
    QPlainTextEdit* memoFingerOutput = nullptr;

    QGroupBox* groupPingGeneral = nullptr;
    QTreeWidget* lstvPingGeneral = nullptr;
    QPushButton* cmdPingRefresh = nullptr;
    QPushButton* cmdPingInsert = nullptr;
    QPushButton* cmdPingProperties = nullptr;
    QPushButton* cmdPingRemove = nullptr;
    QPushButton* cmdPing = nullptr;
    QPushButton* cmdPingCancel = nullptr;
    QGroupBox* groupPingOutput = nullptr;
    QPlainTextEdit* memoPingOutput = nullptr;

    QGroupBox* groupPOP3General = nullptr;
    QTreeWidget* lstvPOP3General = nullptr;
    QPushButton* cmdPOP3Refresh = nullptr;
    QPushButton* cmdPOP3Insert = nullptr;
    QPushButton* cmdPOP3Properties = nullptr;
    QPushButton* cmdPOP3Remove = nullptr;
    QPushButton* cmdPOP3 = nullptr;
    QPushButton* cmdPOP3Cancel = nullptr;
    QGroupBox* groupPOP3Output = nullptr;
    QPlainTextEdit* memoPOP3Output = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ToolPage;
    void LayoutPage(QWidget* page);
    void RefreshToolList(QTreeWidget* list, const typToolTable& table);
    void InsertToolEntry(typToolTable& table, const char* toolName, const char* lower);
    void ToolEntryProperties(QTreeWidget* list, typToolTable& table, const char* toolName);
    void SaveToolEntries(const typToolTable& table, const char* section, const char* countName);
    int SelectedSlot(QTreeWidget* list) const;
    void RunPing(int slot);
    void SendNextEcho();
    void EndPingRun();
    void EndFingerRun();

    // One request of the check and its line in the output.
    void ExecutePOP3Request(const std::string& Name, const std::function<bool()>& Operation);
    void WaitSecondsTools(int Seconds);
    // Runs one step: the time-out on, the request, the wait until reached() or a failure, the
    // time-out off. False when the step failed.
    bool RunPOP3Step(const std::string& name, bool (klom::qtplatform::Pop3Client::*request)(),
                     const std::function<bool()>& reached);
    // Processes events until done() holds; asked again after every event of the check's client
    // and timers.
    void WaitUntil(const std::function<bool()>& done);
    void Recheck();
    void AddPOP3Line(const std::string& line);

    QWidget* form_;
    QWidget* tabFinger_;
    QWidget* tabPing_;
    QWidget* tabPOP3_;

    klom::qtplatform::FingerClient fingerGeneral_;
    bool fingerRunning_ = false;
    bool fingerCursor_ = false;

    klom::platform::IIcmpEcho* ping_ = nullptr;
    std::unique_ptr<klom::platform::IIcmpEcho> ownPing_;
    bool pingRunning_ = false;
    std::string pingHost_;
    std::string pingAddress_;
    int echoesLeft_ = 0;

    klom::qtplatform::Pop3Client pop3General_;
    std::unique_ptr<klom::platform::ITimer> timerTimeout_;
    bool POP3StatDone = false;
    bool POP3ListDone = false;
    bool POP3TopDone = false;
    bool POP3StepFailed = false;
    // Message text shown by the check under way; it stops at Pop3Client::kDefaultMaxReply.
    qint64 pop3MessageBytes_ = 0;
    int statCount_ = 0;    // the count of the check's STAT answer
    std::string pop3Step_; // the request of the step that waits, empty between steps
    bool pop3Running_ = false;
    bool pop3Cursor_ = false;
    std::vector<std::pair<QEventLoop*, const std::function<bool()>*>> waits_;
    // Shared with the check's waits: false once this object is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
