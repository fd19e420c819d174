#pragma once
// The options window's list pages hosted in a bare dialog, on the test doubles: pages named as
// the window's tab sheets, the tables fresh, and helpers to answer an entry dialog while it is
// modal and to read back what reached the settings file.
#include "KlomTestEnv.h"
#include "untConfigurationLists.h"
#include "untRegistry.h"
#include "untSettings.h"
#include "untTables.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>

class ListsTest : public klom::test::KlomTest {
protected:
    void SetUp() override
    {
        ClearCostingEntries();
        ClearFurtherDetailEntries();
        ClearApplicationEntries();
        ClearAutoWindowEntries();
        ClearBrowserTitles();
        ClearStalledTitles();
        host = std::make_unique<QDialog>();
        host->resize(640, 540);
        auto page = [&](const char* name, int w, int h) {
            auto* p = new QWidget(host.get());
            p->setObjectName(QString::fromLatin1(name));
            p->resize(w, h);
            return p;
        };
        // As wide as the window's page control at its laid-out size (540 by 453).
        tabChargeBands = page("tabChargeBands", 540, 453);
        tabApplications = page("tabApplications", 540, 453);
        tabAutoWindow = page("tabAutoWindow", 540, 453);
        titlesHost = page("titlesHost", 10, 10);
        defaultsHost = page("defaultsHost", 10, 10);
        lists = new TConfigurationLists(host.get(), tabChargeBands, tabApplications, tabAutoWindow,
                                        titlesHost, defaultsHost);
    }
    void TearDown() override
    {
        host.reset();
        KlomTest::TearDown();
    }

    // Runs action on the dialog of type D once it is shown modally by what follows.
    template <typename D> void WhenModal(std::function<void(D&)> action)
    {
        QTimer::singleShot(0, [action] {
            QWidget* modal = QApplication::activeModalWidget();
            auto* dialog = qobject_cast<D*>(modal);
            if (!dialog) {
                ADD_FAILURE() << "no modal dialog of the expected kind";
                if (auto* other = qobject_cast<QDialog*>(modal))
                    other->reject();
                return;
            }
            action(*dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
    }

    static void Select(QTreeWidget* list, int row) { list->setCurrentItem(list->topLevelItem(row)); }
    // A key pressed and let go in the widget: the lists act on the release of a press they saw.
    static void KeyUp(QWidget* widget, Qt::Key key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(widget, &release);
    }
    static std::vector<std::string> Column(const QTreeWidget* list, int column)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            texts.push_back(list->topLevelItem(i)->text(column).toStdString());
        return texts;
    }
    // The settings file as it is now, read afresh.
    static std::string Stored(const std::string& section, const std::string& name)
    {
        ResetRegistryCache();
        TRegIniFile registry(KLOMRegistryKey);
        return registry.ReadString(section, name, "(absent)");
    }
    static bool SectionStored(const std::string& section)
    {
        ResetRegistryCache();
        TRegIniFile registry(KLOMRegistryKey);
        return registry.SectionExists(section);
    }
    // What the next program start reads: the settings loaded afresh from the file.
    void Reload()
    {
        ResetRegistryCache();
        LoadSettings(env.programFolder() + "Logs/password.bin");
    }

    std::unique_ptr<QDialog> host;
    QWidget* tabChargeBands = nullptr;
    QWidget* tabApplications = nullptr;
    QWidget* tabAutoWindow = nullptr;
    QWidget* titlesHost = nullptr;
    QWidget* defaultsHost = nullptr;
    TConfigurationLists* lists = nullptr;
};

// Fails the test on any modal dialog that comes up while it lives (and closes it, so that
// nothing hangs).
inline std::unique_ptr<QTimer> NoDialogGuard()
{
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(0);
    QObject::connect(timer.get(), &QTimer::timeout, [] {
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ADD_FAILURE() << "unexpected dialog " << modal->objectName().toStdString();
            modal->reject();
        }
    });
    timer->start();
    return timer;
}
