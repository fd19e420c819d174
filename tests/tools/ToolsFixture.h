#pragma once
// The tools window over fixture settings: the main window as the tools window sees it, the
// settings loaded as the main window loads them, and helpers to answer its modal dialogs.
#include "untTools.h"

#include "KlomTestEnv.h"
#include "untMainLink.h"
#include "untRegistry.h"
#include "untSettings.h"
#include "untTables.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

class FakeMainWindow : public IMainWindowLink {
public:
    bool Connected() const override { return connected; }
    void ShowDigitalDisplay() override { ++lcdShown; }
    void SetAutoHideEnabled(bool on) override { autoHide = on; }
    void SetWindowMenuItemsEnabled(bool on) override { menuItems = on; }

    bool connected = false;
    int lcdShown = 0;
    bool autoHide = true;
    bool menuItems = true;
};

class ToolsFixture : public klom::test::KlomTest {
protected:
    void SetUp() override { MainWindowLink = &main; }
    void TearDown() override
    {
        MainWindowLink = nullptr;
        KlomTest::TearDown();
    }

    std::string IniPath() { return env.settingsFolder() + "KLOM.ini"; }
    std::string PasswordFile() { return env.programFolder() + "Logs/password.bin"; }
    void WriteIni(const std::string& text) { klom::test::KlomTestEnv::writeFile(IniPath(), text); }
    std::string Ini() { return klom::test::KlomTestEnv::readFile(IniPath()); }
    static std::string Stored(const std::string& name)
    {
        TRegIniFile registry(KLOMRegistryKey);
        return registry.ReadString("", name, "<absent>");
    }
    static void Store(const std::string& name, const std::string& value)
    {
        TRegIniFile registry(KLOMRegistryKey);
        registry.WriteString("", name, value);
        registry.UpdateFile();
    }
    // What the main window does before it opens the window.
    void Load()
    {
        ResetRegistryCache();
        LoadSettings(PasswordFile());
        SettingsBackup = Settings;
    }
    // The window shown (not modally), over the settings loaded now.
    std::unique_ptr<TfrmTools> Open()
    {
        Load();
        auto window = std::make_unique<TfrmTools>();
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }
    static void Select(TfrmTools& w, const char* section)
    {
        const auto items = w.listvSections->findItems(QString::fromUtf8(section), Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        w.listvSections->setCurrentItem(items.first());
    }
    static bool Visible(TfrmTools& w, QWidget* page)
    {
        return w.pageTools->isTabVisible(w.pageTools->indexOf(page));
    }
    // Runs what while the next modal dialog is open; the dialog given to it is that dialog.
    // ran tells whether a dialog came at all.
    template <typename Dialog> static void WhenModal(bool& ran, std::function<void(Dialog*)> what)
    {
        ran = false;
        QTimer::singleShot(0, [&ran, what] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                ADD_FAILURE() << "no such dialog is open";
                if (QWidget* other = QApplication::activeModalWidget())
                    other->close();
                return;
            }
            ran = true;
            what(dialog);
        });
    }

    // Types text as the keyboard would, any character included.
    static void TypeText(QWidget* edit, const QString& text)
    {
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(edit, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(edit, &release);
        }
    }

    FakeMainWindow main;
};
