// The countdown dialog: ten seconds and the hang-up, Hang Up and Cancel, several at once,
// and its input while another window of the program is modal.
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "CallFixture.h"
#include "X11Keys.h"
#include "untAutoDisconnect.h"

namespace klom::test {
namespace {

// Drives real countdown dialogs against a fake clock and a fake dial-up line, so ten seconds pass
// at once and a hang-up is only recorded. A test starts a call with startWithDialogs, gets a
// dialog through open or by letting a limit run out, then advances the clock or clicks a button.
// Closed dialogs delete themselves later, so settle must run before a test checks that a QPointer
// has become null. The outcome is read from the recorded hang-ups, the monitor's state and the
// call log.
class Countdown : public CallTest {
protected:
    Countdown()
    {
        // With the idle rule on, the long clock advances below could open countdowns of their own.
        Settings.Auto_Idle_Disconnect = 0;
        Settings.Sound_Event_AtAutoDisconnectStart = 2;
    }
    TCallMonitor& startWithDialogs()
    {
        start();
        // Set after start() and before the connection, so that a countdown of this call opens a
        // real dialog.
        monitor->OpenAutoDisconnectDialog = [this] { dialogs.push_back(TfrmAutoDisconnect::Open(*monitor)); };
        env.dialUp.connect("isp1");
        cycles(1);
        return *monitor;
    }
    // Opens a countdown without any disconnect condition being met. The reason is set first
    // because the dialog takes its title from it.
    TfrmAutoDisconnect* open(const std::string& reason)
    {
        monitor->AutoDisconnectReason = reason;
        monitor->OpenAutoDisconnectDialog();
        // Lets the window appear, since click needs its native window handle.
        QApplication::processEvents();
        return dialogs.back();
    }
    // A real click through the window system, so that a blocked window would not take it.
    static void click(QPushButton* button)
    {
        QWidget* top = button->window();
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {},
                          button->mapTo(top, button->rect().center()));
        QApplication::processEvents();
    }
    void settle()
    {
        // processEvents alone can leave deferred deletions pending, so they are sent explicitly.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
    // Entries turn null when their dialog is freed but are not removed, so the size counts every
    // dialog opened.
    std::vector<QPointer<TfrmAutoDisconnect>> dialogs;
};

TEST_F(Countdown, TenSecondsThenTheCallIsHungUpAndLoggedAsDiscon)
{
    startWithDialogs();
    QPointer<TfrmAutoDisconnect> d = open("Free minutes have expired");
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->windowTitle(), "Auto Disconnect");
    EXPECT_TRUE(d->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(d->groupAutoDisconnect->title(), "Free minutes have expired");
    EXPECT_EQ(d->progressAutoDisconnect->value(), 1);
    EXPECT_TRUE(monitor->AutoDisconnectDialogOpen());
    EXPECT_EQ(env.sound.played, std::vector<std::string>{program + "atautodisconnectstart.wav"});

    // The bar starts at 1 and gains one a second: after 9 seconds it shows 10 and the line is
    // still up. The tenth second hangs up.
    env.clock.advance(9000);
    EXPECT_TRUE(env.dialUp.hangUps.empty());
    EXPECT_EQ(d->progressAutoDisconnect->value(), 10);
    env.clock.advance(1000);
    EXPECT_EQ(env.dialUp.hangUps.size(), 1u);
    EXPECT_TRUE(monitor->AutoDisconnected);
    EXPECT_FALSE(monitor->AutoDisconnectDialogOpen());
    settle();
    EXPECT_FALSE(d); // freed itself

    // The record is written when the checker notices that the line has gone; mode 5 marks an
    // automatic disconnection, 0 an ordinary end.
    cycles(1);
    const auto calls = LoggedCalls(logFile());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Mode, 5);
}

TEST_F(Countdown, HangUpWithSecondsLeftHangsUpWithinASecond)
{
    startWithDialogs();
    QPointer<TfrmAutoDisconnect> d = open("Call has exceeded 5 minutes in length");
    env.clock.advance(3000);
    EXPECT_EQ(d->SecondsLeft, 7);
    // The click itself does not hang up; the countdown's next second does, skipping the other six.
    click(d->btnHangUp);
    EXPECT_TRUE(env.dialUp.hangUps.empty());
    env.clock.advance(1000);
    EXPECT_EQ(env.dialUp.hangUps.size(), 1u);
    settle();
    EXPECT_FALSE(d);
}

TEST_F(Countdown, CancelKeepsTheCallAndGivesNoSecondCountdownForTheLength)
{
    Settings.Auto_Disconnect = 1;
    startWithDialogs();
    env.clock.advance(60'000);
    ASSERT_EQ(dialogs.size(), 1u);
    QPointer<TfrmAutoDisconnect> d = dialogs[0];
    click(d->btnCancel);
    settle();
    EXPECT_FALSE(d);
    EXPECT_FALSE(monitor->AutoDisconnectDialogOpen());
    // Six minutes into a call limited to one, the length still opens nothing new.
    env.clock.advance(5 * 60'000);
    EXPECT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(env.dialUp.hangUps.empty());
    EXPECT_TRUE(monitor->Connected);
}

// Enter as X11 sends it presses the focused button: on Cancel it cancels and never hangs up.
TEST_F(Countdown, EnterOnCancelCancelsAndEnterOnHangUpHangsUp)
{
    startWithDialogs();
    QPointer<TfrmAutoDisconnect> d = open("Call has exceeded 5 minutes in length");
    QApplication::setActiveWindow(d);
    d->btnCancel->setFocus();
    X11Enter(Qt::Key_Return);
    settle();
    EXPECT_FALSE(d) << "Enter on Cancel left the countdown open";
    env.clock.advance(2000);
    EXPECT_TRUE(env.dialUp.hangUps.empty()) << "Enter on Cancel hung up";

    d = open("Call cost has reached 1");
    QApplication::setActiveWindow(d);
    d->btnHangUp->setFocus();
    X11Enter(Qt::Key_Enter);
    env.clock.advance(1000);
    EXPECT_EQ(env.dialUp.hangUps.size(), 1u);
}

TEST_F(Countdown, TwoCountdownsEachCountAndTakeInput)
{
    startWithDialogs();
    QPointer<TfrmAutoDisconnect> first = open("Call cost has reached 1");
    env.clock.advance(4000);
    QPointer<TfrmAutoDisconnect> second = open("Minimum charge period has expired");
    EXPECT_EQ(monitor->AutoDisconnectDialogsOpen, 2);
    // The earlier one is not blocked by the later one.
    click(first->btnCancel);
    settle();
    EXPECT_FALSE(first);
    EXPECT_TRUE(monitor->AutoDisconnectDialogOpen());
    // The first had 6 seconds left when cancelled, so a timer still running would add a second
    // hang-up here.
    env.clock.advance(10'000);
    EXPECT_EQ(env.dialUp.hangUps.size(), 1u);
    settle();
    EXPECT_FALSE(second);
    EXPECT_FALSE(monitor->AutoDisconnectDialogOpen());
}

TEST_F(Countdown, CallEndingByItselfClosesTheCountdown)
{
    startWithDialogs();
    QPointer<TfrmAutoDisconnect> d = open("Free minutes have expired");
    env.clock.advance(3000);
    env.dialUp.dropAll();
    env.clock.advance(2000); // the disconnect cycle, then the countdown's next second
    settle();
    EXPECT_FALSE(d);
    EXPECT_FALSE(monitor->AutoDisconnectDialogOpen());
    env.dialUp.connect("isp1");
    // Longer than a whole countdown, so one left over from the ended call would hang up the new
    // one.
    env.clock.advance(20'000);
    EXPECT_TRUE(env.dialUp.hangUps.empty());
    EXPECT_TRUE(monitor->Connected);
    EXPECT_EQ(LoggedCalls(logFile()).at(0).Mode, 0);
}

TEST_F(Countdown, TakesInputWhileAnotherWindowIsModal)
{
    startWithDialogs();
    QDialog options;
    options.setWindowTitle("Options");
    auto* probe = new QPushButton("Probe", &options);
    bool probed = false;
    QObject::connect(probe, &QPushButton::clicked, [&] { probed = true; });
    QPointer<TfrmAutoDisconnect> d;
    bool cancelled = false;
    // Runs only once exec() has started its event loop, when the options window is already modal.
    QTimer::singleShot(0, [&] {
        // Inside the options window's modal loop the checker keeps running.
        cycles(1);
        d = open("The call has been idle for the past 5 minutes");
        if (d) {
            // The countdown blocks nothing: the options window still takes input.
            click(probe);
            click(d->btnCancel);
            settle();
            cancelled = !d;
        }
        // Outside the check on d, because exec() would not return if the dialog had failed to
        // open.
        options.accept();
    });
    options.exec();
    EXPECT_TRUE(probed);
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(env.dialUp.hangUps.empty());
}

} // namespace
} // namespace klom::test
