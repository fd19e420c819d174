#include "untAutoDisconnect.h"

#include "untFormLayout.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "platform/Services.h"
#include "untCallMonitor.h"

TfrmAutoDisconnect* TfrmAutoDisconnect::Open(TCallMonitor& monitor)
{
    auto* dialog = new TfrmAutoDisconnect(monitor);
    dialog->show();
    return dialog;
}

TfrmAutoDisconnect::TfrmAutoDisconnect(TCallMonitor& monitor)
    : QDialog(nullptr,
              Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      monitor_(monitor)
{
    setObjectName("frmAutoDisconnect");
    setWindowTitle("Auto Disconnect");
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty("helpContext", 7);
    // Modal to no window of its own: a later modal window is never blocked by the windows
    // opened before it, so the countdown takes input while the options, logs or tools window
    // is open, and blocks none of them (nor another countdown).
    setWindowModality(Qt::WindowModal);

    groupAutoDisconnect = new QGroupBox(this);
    groupAutoDisconnect->setObjectName("groupAutoDisconnect");
    progressAutoDisconnect = new QProgressBar(groupAutoDisconnect);
    progressAutoDisconnect->setObjectName("progressAutoDisconnect");
    progressAutoDisconnect->setRange(0, 10);
    progressAutoDisconnect->setValue(0);
    progressAutoDisconnect->setTextVisible(false);
    auto* groupLayout = new QVBoxLayout(groupAutoDisconnect);
    groupLayout->addWidget(progressAutoDisconnect);

    btnHangUp = new QPushButton("&Hang Up", this);
    btnHangUp->setObjectName("btnHangUp");
    btnHangUp->setDefault(true);
    btnHangUp->setAutoDefault(true);
    btnCancel = new QPushButton("&Cancel", this);
    btnCancel->setObjectName("btnCancel");
    // Enter on Cancel cancels: it never hangs up.
    btnCancel->setAutoDefault(true);
    EnterPressesFocusedButton(this);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnHangUp);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(groupAutoDisconnect);
    layout->addLayout(buttons);
    setMinimumWidth(340);

    timerAutoDisconnect = klom::platform::services().clock->createTimer();
    timerAutoDisconnect->setInterval(1000);
    timerAutoDisconnect->setOnTimer([this] { timerAutoDisconnectTimer(); });

    connect(btnHangUp, &QPushButton::clicked, this, &TfrmAutoDisconnect::btnHangUpClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmAutoDisconnect::btnCancelClick);
    // Every way of closing (the buttons, Escape, the window's close box) ends here.
    connect(this, &QDialog::finished, this, [this] { FormClose(); });
}

TfrmAutoDisconnect::~TfrmAutoDisconnect()
{
    FormClose();
}

void TfrmAutoDisconnect::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TfrmAutoDisconnect::FormShow()
{
    raise();
    activateWindow();
    monitor_.AutoDisconnectDialogOpened();
    groupAutoDisconnect->setTitle(QString::fromStdString(monitor_.AutoDisconnectReason));
    SecondsLeft = 10;
    monitor_.PlaySoundEvent("AtAutoDisconnectStart");
    progressAutoDisconnect->setValue(1);
    timerAutoDisconnect->setEnabled(true);
}

void TfrmAutoDisconnect::timerAutoDisconnectTimer()
{
    // The call it was opened for has ended: there is nothing left to hang up, and a later
    // call must not be cut off by it.
    if (!monitor_.Connected) {
        timerAutoDisconnect->setEnabled(false);
        reject();
        return;
    }
    if (progressAutoDisconnect->value() < 10)
        progressAutoDisconnect->setValue(progressAutoDisconnect->value() + 1);
    if (--SecondsLeft < 1) {
        timerAutoDisconnect->setEnabled(false);
        monitor_.HangUpAll(true);
        accept();
    }
}

void TfrmAutoDisconnect::btnHangUpClick()
{
    SecondsLeft = 0;
}

void TfrmAutoDisconnect::btnCancelClick()
{
    timerAutoDisconnect->setEnabled(false);
    reject();
}

void TfrmAutoDisconnect::FormClose()
{
    if (closed_)
        return;
    closed_ = true;
    if (timerAutoDisconnect)
        timerAutoDisconnect->setEnabled(false);
    if (shown_)
        monitor_.AutoDisconnectDialogClosed();
}
