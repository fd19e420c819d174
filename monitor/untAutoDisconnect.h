#pragma once
// The countdown dialog of an automatic disconnection: it shows the reason, counts ten seconds
// on a progress bar and then hangs up, unless the user cancels; "Hang Up" ends the count at
// the next second. Several can stand at once, each counting down by itself. It stays on top
// and takes input also while another window of the program is modal; it frees itself.
#include <QDialog>
#include <memory>

#include "platform/Clock.h"

class QGroupBox;
class QProgressBar;
class QPushButton;
class TCallMonitor;

class TfrmAutoDisconnect : public QDialog {
    Q_OBJECT
public:
    // Creates a dialog for the monitor's AutoDisconnectReason and shows it without blocking.
    static TfrmAutoDisconnect* Open(TCallMonitor& monitor);

    explicit TfrmAutoDisconnect(TCallMonitor& monitor);
    ~TfrmAutoDisconnect() override;

    int SecondsLeft = 10;

    QGroupBox* groupAutoDisconnect = nullptr;
    QProgressBar* progressAutoDisconnect = nullptr;
    QPushButton* btnHangUp = nullptr;
    QPushButton* btnCancel = nullptr;
    std::unique_ptr<klom::platform::ITimer> timerAutoDisconnect;

    void timerAutoDisconnectTimer();
    void btnHangUpClick();
    void btnCancelClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void FormClose();

    TCallMonitor& monitor_;
    bool shown_ = false;
    bool closed_ = false;
};
