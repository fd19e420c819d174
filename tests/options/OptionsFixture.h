#pragma once
// The options window on a fixture settings file: the main window as the options window sees
// it, the file written and read back, and the window opened as the tray menu opens it.
#include "untConfiguration.h"

#include "KlomTestEnv.h"
#include "untMainLink.h"
#include "untRegistry.h"
#include "untSettings.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <map>
#include <memory>
#include <string>

namespace options_test {

// The main window as the options window sees it. Like the real one, it turns its auto-hide
// timer back on only when the intelligent display is on and the LCD window is not "Never".
class FakeMainWindow : public IMainWindowLink {
public:
    bool Connected() const override { return connected; }
    void ShowDigitalDisplay() override { ++lcdShown; }
    void SetAutoHideEnabled(bool on) override
    {
        autoHide = on && Settings.Intelligent_Display != 0 && Settings.Show_Digital_Display != 2;
    }
    void SetWindowMenuItemsEnabled(bool on) override { menuItems = on; }

    bool connected = false;
    int lcdShown = 0;
    bool autoHide = true;
    bool menuItems = true;
};

using Values = std::map<std::pair<std::string, std::string>, std::string>;

class OptionsTest : public klom::test::KlomTest {
protected:
    void SetUp() override { MainWindowLink = &main; }
    void TearDown() override
    {
        window.reset();
        MainWindowLink = nullptr;
        KlomTest::TearDown();
    }

    std::string iniPath() const { return env.settingsFolder() + "KLOM.ini"; }
    std::string fileText() const { return klom::test::KlomTestEnv::readFile(iniPath()); }
    // The settings file as the program starts with it, loaded as the program loads it.
    void start(const std::string& text)
    {
        window.reset();
        klom::test::KlomTestEnv::writeFile(iniPath(), "Version=0.62 (BETA)\n" + text);
        ResetRegistryCache();
        Settings = typSettings{};
        LoadSettings(env.programFolder() + "Logs/password.bin");
    }
    // Every value of the file by section and name, read from the file itself.
    Values fileValues() const
    {
        Values values;
        for (const auto& section : ParseRegistryFile(fileText()))
            for (const auto& [name, value] : section.values)
                values[{section.name, name}] = value;
        return values;
    }
    std::string stored(const std::string& name) const
    {
        const auto values = fileValues();
        const auto it = values.find({"", name});
        return it == values.end() ? "<absent>" : it->second;
    }

    // Created and shown (not modally), as the main window's Options command shows it.
    TfrmConfiguration& open()
    {
        window = std::make_unique<TfrmConfiguration>();
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QApplication::setActiveWindow(window.get());
        return *window;
    }
    template <typename T = QWidget> T* find(const char* name) const
    {
        T* w = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // The section that shows a page selected, and the page made the current one.
    void showPage(QWidget* page);
    void clickOK() { QTest::mouseClick(window->btnOK, Qt::LeftButton); }

    FakeMainWindow main;
    std::unique_ptr<TfrmConfiguration> window;
};

inline void OptionsTest::showPage(QWidget* widget)
{
    QTabWidget* pages = window->pageConfiguration;
    QWidget* page = widget;
    while (page && pages->indexOf(page) < 0)
        page = page->parentWidget();
    ASSERT_NE(page, nullptr) << widget->objectName().toStdString() << " is on no page";
    for (int i = 0; i < window->listvSections->count(); ++i) {
        window->listvSections->setCurrentRow(i);
        window->listvSections->item(i)->setSelected(true);
        const int index = pages->indexOf(page);
        if (pages->isTabVisible(index)) {
            pages->setCurrentIndex(index);
            QApplication::processEvents();
            return;
        }
    }
    ADD_FAILURE() << "no section shows " << page->objectName().toStdString();
}

} // namespace options_test
