#pragma once
// The finger, ping and POP3 pages hosted in a bare dialog, as the tools window hosts them, on
// the test doubles; ping answered by the fake ICMP service unless a test asks for the real one.
#include "KlomTestEnv.h"
#include "platform/fake/FakePing.h"
#include "untMainLink.h"
#include "untNetToolsPages.h"
#include "untTables.h"

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <string>
#include <vector>

namespace klom::test {

struct FakeMainLink : IMainWindowLink {
    bool connected = true;
    bool Connected() const override { return connected; }
    void ShowDigitalDisplay() override {}
    void SetAutoHideEnabled(bool) override {}
    void SetWindowMenuItemsEnabled(bool) override {}
};

// Moves the fake clock on from inside the pages' waits, in steps far shorter than any
// time-out, but only while onlyTimeLeft() says that nothing but time can end the wait, so a
// real peer's answer never races a time-out.
class ClockDriver {
public:
    ClockDriver(fake::FakeClock& clock, std::function<bool()> onlyTimeLeft, int stepMs = 250)
    {
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [&clock, onlyTimeLeft = std::move(onlyTimeLeft), stepMs] {
            if (onlyTimeLeft())
                clock.advance(stepMs);
        });
        timer_.start();
    }

private:
    QTimer timer_;
};

// Lines of a memo as the user sees them.
inline std::vector<std::string> Lines(QPlainTextEdit* memo)
{
    std::vector<std::string> lines;
    for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next())
        lines.push_back(b.text().toStdString());
    return lines;
}

// Processes events until done() holds, for at most 20 seconds of real time.
inline bool WaitFor(const std::function<bool()>& done)
{
    return QTest::qWaitFor(done, 20000);
}

// Runs answer on the next modal dialog once it is shown.
template <typename Dialog> void OnNextDialog(std::function<void(Dialog&)> answer)
{
    QTimer::singleShot(0, [answer] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no modal dialog of the expected kind";
            if (auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                other->reject();
            return;
        }
        answer(*dialog);
    });
}

class NetPagesTest : public KlomTest {
protected:
    void SetUp() override
    {
        MainWindowLink = &link;
        form.resize(640, 480);
        for (QWidget* tab : {tabFinger, tabPing, tabPOP3})
            tab->resize(527, 332);
        tabFinger->setObjectName("tabFinger");
        tabPing->setObjectName("tabPing");
        tabPOP3->setObjectName("tabPOP3");
        pages = new TNetToolsPages(&form, tabFinger, tabPing, tabPOP3);
        pages->SetPingService(&ping);
    }
    void TearDown() override
    {
        MainWindowLink = nullptr;
        KlomTest::TearDown();
    }

    static void SetTool(typToolTable& table, int slot, const std::string& host,
                        const std::string& description = "", bool isDefault = false)
    {
        table[slot] = {host, description, isDefault};
    }
    static void SetAccount(int slot, const std::string& server, const std::string& user,
                           const std::string& password, bool startup = false)
    {
        POP3Entries[slot] = {server, user, password, startup};
    }
    static void Select(QTreeWidget* list, int row) { list->setCurrentItem(list->topLevelItem(row)); }

    FakeMainLink link;
    fake::FakePing ping;
    QDialog form;
    QWidget* tabFinger = new QWidget(&form);
    QWidget* tabPing = new QWidget(&form);
    QWidget* tabPOP3 = new QWidget(&form);
    TNetToolsPages* pages = nullptr;
};

} // namespace klom::test
