#pragma once
// The finger, ping and POP3 pages of the tools window: their host and account lists with the
// entry dialogs, the runs and their output. The tools window creates the three tab sheets empty
// and hands them over; this class builds the controls into them (each control's objectName is
// its own name: lstvFingerGeneral, cmdFinger, memoFinger ...) and runs their handlers.
#include <QObject>

class QWidget;

class TNetToolsPages : public QObject {
    Q_OBJECT
public:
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
};
