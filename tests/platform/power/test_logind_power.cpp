// Shut-down and restart reach logind's manager on the bus that DBUS_SYSTEM_BUS_ADDRESS names:
// a private dbus-daemon with a stand-in login1 service served from a thread of this test.
#include "platform/qt/LogindPower.h"

#include <QDBusConnection>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Exported on the private bus in place of logind. The slot names and their bool argument form the
// D-Bus method signatures, so renaming a slot would make the call fail.
class StandInManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    // Guards calls: the slots run on the service thread while the test body reads the list from
    // its own.
    std::mutex lock;
    std::vector<std::string> calls;
public slots:
    void PowerOff(bool interactive) { record("PowerOff", interactive); }
    void Reboot(bool interactive) { record("Reboot", interactive); }

private:
    void record(const char* name, bool interactive)
    {
        std::lock_guard g(lock);
        // PowerOff(false) is stored as "PowerOff quiet", so one string holds both the method and
        // its flag.
        calls.push_back(std::string(name) + (interactive ? " interactive" : " quiet"));
    }
};

// A private bus: dbus-daemon prints its address, and dies with the fixture.
class PrivateBus : public ::testing::Test {
protected:
    pid_t daemon = -1;
    std::string address;
    void SetUp() override
    {
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        daemon = ::fork();
        if (daemon == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1", nullptr);
            ::_exit(127);
        }
        ::close(out[1]);
        // Reading stops at the newline because the running daemon keeps its end of the pipe open
        // and end-of-file would not come. If exec fails, the child exits, the read returns 0 and
        // address stays empty.
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            address += c;
        ::close(out[0]);
        ASSERT_FALSE(address.empty()) << "dbus-daemon did not start";
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
    }
    void TearDown() override
    {
        // The guard matters: kill with pid -1 would signal every process the user may signal.
        if (daemon > 0) {
            ::kill(daemon, SIGTERM);
            ::waitpid(daemon, nullptr, 0);
        }
    }
};

} // namespace

TEST_F(PrivateBus, PowerOffAndRebootReachLogindNonInteractive)
{
    // The stand-in answers from its own thread, so the program's blocking call can be served.
    QThread thread;
    StandInManager manager;
    manager.moveToThread(&thread);
    thread.start();
    QDBusConnection service = QDBusConnection::connectToBus(QString::fromStdString(address), "standin");
    ASSERT_TRUE(service.isConnected());
    // The object is registered before the service name, so a caller that finds the name also finds
    // the object.
    ASSERT_TRUE(service.registerObject("/org/freedesktop/login1", &manager, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService("org.freedesktop.login1"));

    klom::qtplatform::LogindPower power;
    EXPECT_TRUE(power.powerOff());
    EXPECT_TRUE(power.reboot());
    {
        std::lock_guard g(manager.lock);
        EXPECT_EQ(manager.calls, (std::vector<std::string>{"PowerOff quiet", "Reboot quiet"}));
    }
    service.unregisterService("org.freedesktop.login1");
    QDBusConnection::disconnectFromBus("standin");
    thread.quit();
    // The event loop must have ended before manager goes out of scope, since its slots run there.
    thread.wait();
}

// No login1 service is registered on this test's bus, so both calls must report failure.
TEST_F(PrivateBus, WithoutLogindTheCallFails)
{
    klom::qtplatform::LogindPower power;
    EXPECT_FALSE(power.powerOff());
    EXPECT_FALSE(power.reboot());
}

#include "test_logind_power.moc"
