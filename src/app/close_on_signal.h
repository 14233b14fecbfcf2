#pragma once
// SIGTERM (a logout, a service manager stopping the session) and SIGINT
// (Ctrl+C in the terminal that started the editor) end the editor the way
// its close button does: the windows close, the log writes its last line and
// the program ends with status 0.
//
// A signal handler may do next to nothing safely, so it only writes one byte
// into a pipe; the event loop watches the other end and does the closing on
// the window thread.

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace korvane {

class CloseOnSignal : public QObject {
public:
    // Catches the two signals from here on; made right after the application
    // object, before anything can show a box.
    explicit CloseOnSignal(QObject* parent = nullptr);
    ~CloseOnSignal() override;
    CloseOnSignal(const CloseOnSignal&) = delete;
    CloseOnSignal& operator=(const CloseOnSignal&) = delete;

    // Called from the event loop proper: from now on a signal runs
    // closeWindow on the window thread, and one that came earlier runs it
    // now. A second signal while the program is still closing ends it at
    // once: whoever sends it again means it.
    //
    // Before that, the start-up runs: the main window's first showing, which
    // may stop in a box (a library that cannot be read) or let events run
    // before the event loop proper, where a quit would be lost. A signal
    // then closes every box that is open or still comes, as its close button
    // would, so the start-up runs to its end and the window is closed here.
    void start(std::function<void()> closeWindow);

    // Whether the handlers are in place (false where the platform has no
    // such signals or the pipe could not be made).
    bool active() const { return notifier_ != nullptr; }

    // Whether a signal came that has not been acted upon yet.
    bool pending() const { return pending_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onSignalled();
    void closeBoxes();

    std::function<void()> closeWindow_;
    QSocketNotifier* notifier_ = nullptr;
    bool started_ = false;
    bool pending_ = false;
};

}  // namespace korvane
