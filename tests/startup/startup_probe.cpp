// Runs the program's own start-up and reports on stdout what it shows:
//   "running"               the top window is shown (this process is the instance)
//   "notice:<label>|<button>"  the already-running notice is shown; it is then
//                           closed through its confirm button
// DESKLINK_PROBE_ACTION says what to do once the top window is shown:
//   stay (default), quit, segv, segv-thread, abort, fpe, terminate, segv-no-folder,
//   queue-write (a registry write that takes 400 ms, as on a busy disk, is queued;
//   then "queued" is reported);
//   update (opens the first listed device as a person does, then starts the
//   firmware update of its settings page: "update started", then "stage
//   receiver" and "stage mouse" as each stage's transfer runs, and "end begun"
//   once the program's end has begun, also while that end waits for a transfer);
// With "running", "qt state <file>": where Qt keeps its own state (its file
// dialogs') in this start.
// Every termination signal the program takes is reported as "requested <n>";
// when the event loop ends, "window shown" or "window closed"; and last, after
// the start-up returned, "calls: " and the device link calls in order.
// "segv-before-window" faults while the application object is still being built,
// before any window exists.
#include "app/AppStartup.h"
#include "app/Globals.h"
#include "app/DialogMain.h"
#include "core/AppPaths.h"
#include "core/PostMsg.h"
#include "core/WriteQueue.h"
#include "platform/Registry.h"
#include "platform/TerminationSignals.h"
#include "ui/home/Dialog.h"
#include "ui/home/DialogChange.h"
#include "ui/settings/FormSetting.h"

#include <HidSimControl.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QRegularExpression>
#include <QSettings>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include <sys/mman.h>

namespace {

void say(const QString& line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// A real access fault on a page without access rights (a null pointer would
// be reported by the sanitizers before it faults). Kept out of line, so that a
// dump has a frame of this name to show.
__attribute__((noinline)) void segfault()
{
    void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
}

// The first listed device opened by its card, then, once its page has taken
// its configuration (no wait dialog left), the update as a person starts it.
void startUpdate(DialogMain* window)
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer, window] {
        static int step = 0;
        auto* pages = window->findChild<QStackedWidget*>("stackedWidgetMain");
        if (step == 0) {
            auto* card = window->listPage()->findChild<QToolButton*>("btn0");
            if (!card)
                return;
            step = 1;
            // A person's press builds the device page first (click() sends no press).
            window->homePage();
            // The click's wait dialog runs inside it; this timer goes on meanwhile.
            card->click();
            return;
        }
        // The device read and the scan of what is connected done: the pair.
        if (step != 1 || pages->currentWidget() != window->homePage() || !g_FullReadDone
            || g_WorkerDeviceList.size() != 2)
            return;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->objectName() == QLatin1String("UpDataParam"))
                return;
        }
        step = 2;
        timer->stop();
        QObject::connect(PostMsg::GetInstance(), &PostMsg::SigProgress, [](int value, int status) {
            static int said = 0;
            if (status == 0 && value > 0 && value < 50 && said == 0) {
                said = 1;
                say("stage receiver");
            } else if (status == 0 && value > 50 && value < 100 && said < 2) {
                said = 2;
                say("stage mouse");
            }
        });
        PostMsg::GetInstance()->PostSetver(0);
        FormSetting* settings = window->homePage()->findChild<FormSetting*>();
        if (settings && settings->StartUpdate()) {
            say("update started");
            // Timers run inside the end's wait for the transfer under way.
            auto* ending = new QTimer(qApp);
            QObject::connect(ending, &QTimer::timeout, [ending] {
                if (g_ProgramEnding) {
                    ending->stop();
                    say("end begun");
                }
            });
            ending->start(20);
            return;
        }
        // Why: the update dialog's status line.
        QLabel* status = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("UpDateRepair"))
                status = w->findChild<QLabel*>("ToolText_2");
        }
        say("update not started: " + (status ? status->text() : QString()));
    });
    timer->start(20);
}

void act(const QByteArray& action, DialogMain* window)
{
    if (action == "quit") {
        QCoreApplication::quit();
    } else if (action == "segv") {
        segfault();
    } else if (action == "segv-thread") {
        std::thread worker(segfault);
        worker.join();
    } else if (action == "segv-no-folder") {
        QDir(AppPaths::dataSubdir("/Exception")).removeRecursively();
        segfault();
    } else if (action == "abort") {
        std::abort();
    } else if (action == "fpe") {
        std::raise(SIGFPE);
    } else if (action == "queue-write") {
        WriteQueue::instance().post([] {
            QThread::msleep(400);
            return Registry::setValue(Registry::mouseDriveTestKeyPath(), "MouseVerProbe", "v9.9");
        });
        say("queued");
    } else if (action == "update") {
        startUpdate(window);
    } else if (action == "terminate") {
        // Leaves the event loop as an exception nobody catches.
        throw std::runtime_error("probe failure");
    }
}

void installProbe()
{
    if (qgetenv("DESKLINK_PROBE_ACTION") == "segv-before-window")
        segfault();
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer] {
        static bool reportedRunning = false;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            if (w->objectName() == QLatin1String("ExeIsRun")) {
                auto* label = w->findChild<QLabel*>("label");
                auto* button = w->findChild<QToolButton*>("NewHong");
                say(QString("notice:%1|%2").arg(label ? label->text() : QString(),
                                                button ? button->text() : QString()));
                if (button)
                    button->click();
                return;
            }
            if (w->objectName() == QLatin1String("DialogMain") && !reportedRunning) {
                reportedRunning = true;
                say("running");
                say("qt state " + QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName());
                timer->stop();
                // The program's own handlers are installed by now: this is the same object.
                if (TerminationSignals* termination = TerminationSignals::install())
                    QObject::connect(termination, &TerminationSignals::requested,
                                     [](int sig) { say(QString("requested %1").arg(sig)); });
                QObject::connect(qApp, &QCoreApplication::aboutToQuit, [w] {
                    say(w->isVisible() ? "window shown" : "window closed");
                });
                act(qgetenv("DESKLINK_PROBE_ACTION"), qobject_cast<DialogMain*>(w));
                return;
            }
        }
    });
    timer->start(20);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)

int main(int argc, char* argv[])
{
    const int code = AppStartup::run(argc, argv);
    // The calls that change the device link (not the list's online queries).
    QStringList calls;
    for (const hidsim::CallRecord& r : hidsim::HidSimControl::callLog()) {
        if (r.function.contains(QRegularExpression("^(UsbServer|StartUsbChanged|StopUsbChanged)")))
            calls << r.function + "(" + r.arguments + ")";
    }
    say("calls: " + calls.join(' '));
    return code;
}
