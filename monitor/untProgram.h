#pragma once
// The program's entry: the real services, the single-instance guard, the application object
// with its application-wide error handler, the main window and the message loop.
#include <QApplication>
#include <QLoggingCategory>

#include <functional>

// The start-up is logged (off unless QT_LOGGING_RULES="klom.startup.info=true"): the main
// window created, the LCD window first shown.
Q_DECLARE_LOGGING_CATEGORY(lcStartup)

// Every exception that reaches the event loop (from an event, a timer or a slot) goes to
// the fatal error handler, which shows it and ends the program.
class TKlomApplication : public QApplication {
public:
    TKlomApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

struct TProgramHooks {
    // Called once the main window has been created (and shown, when so set).
    std::function<void()> created;
};

// Runs the program; the result is the process's exit code.
int KlomMain(int argc, char** argv, const TProgramHooks& hooks = {});
