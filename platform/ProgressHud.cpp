#include "platform/ProgressHud.h"

#include "platform/MainWindow.h"
#include "platform/ProgressHudView.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <algorithm>

namespace {
struct HudState
{
    ProgressHud::State state = ProgressHud::State::Hidden;
    QString text;
    int messageDuration = 1500;
    QPointer<ProgressHudView> view;
    QPointer<QTimer> hideTimer;
    int inputHolds = 0;
    // The overlay was put up by holdInput() itself and nothing has been shown since.
    bool shownForHold = false;
};

HudState& hud()
{
    static HudState s;
    return s;
}

// The overlay of the current key window; made on first use and again when the key window changes.
// Without a window the state is still kept, nothing is drawn.
ProgressHudView* viewForKeyWindow()
{
    HudState& s = hud();
    MainWindow* window = MainWindow::keyWindow();
    if (s.view && s.view->parentWidget() != window) {
        s.view->dismiss();
        s.view->deleteLater();
        s.view = nullptr;
    }
    if (!window)
        return nullptr;
    if (!s.view)
        s.view = new ProgressHudView(window);
    return s.view;
}

QTimer* hideTimer()
{
    HudState& s = hud();
    if (!s.hideTimer && QCoreApplication::instance()) {
        s.hideTimer = new QTimer(QCoreApplication::instance());
        s.hideTimer->setSingleShot(true);
        QObject::connect(s.hideTimer, &QTimer::timeout, [] { ProgressHud::dismiss(); });
    }
    return s.hideTimer;
}

void draw()
{
    HudState& s = hud();
    if (s.state == ProgressHud::State::Hidden)
        return;
    ProgressHudView* view = viewForKeyWindow();
    if (!view)
        return;
    const ProgressHudView::Kind kind = s.state == ProgressHud::State::Success ? ProgressHudView::Kind::Success
                                       : s.state == ProgressHud::State::Error
                                           ? ProgressHudView::Kind::Error
                                           : ProgressHudView::Kind::Spinner;
    view->present(kind, s.text, s.state == ProgressHud::State::BusyBlocking || s.inputHolds > 0);
}

void present(ProgressHud::State state, const QString& text, int durationMs)
{
    HudState& s = hud();
    s.state = state;
    s.text = text;
    s.shownForHold = false;
    // A new form replaces the current one, including a message still waiting to hide.
    QTimer* timer = hideTimer();
    if (timer)
        timer->stop();
    const bool message = state == ProgressHud::State::Success || state == ProgressHud::State::Error;
    if (message && timer)
        timer->start(std::max(0, durationMs < 0 ? s.messageDuration : durationMs));
    draw();
}
} // namespace

void ProgressHud::show(const QString& status)
{
    present(State::Busy, status, -1);
}

void ProgressHud::showBlocking(const QString& status)
{
    present(State::BusyBlocking, status, -1);
}

void ProgressHud::setStatus(const QString& status)
{
    // Only a busy overlay has a status to change; a message or a hidden overlay keeps what it has.
    HudState& s = hud();
    if (s.state != State::Busy && s.state != State::BusyBlocking)
        return;
    s.text = status;
    if (s.view)
        s.view->setText(status);
}

void ProgressHud::showSuccess(const QString& message, int durationMs)
{
    present(State::Success, message, durationMs);
}

void ProgressHud::showError(const QString& message, int durationMs)
{
    present(State::Error, message, durationMs);
}

void ProgressHud::holdInput()
{
    HudState& s = hud();
    ++s.inputHolds;
    if (s.state == State::Hidden) {
        present(State::Busy, QStringLiteral("请稍候..."), -1);
        s.shownForHold = true;
        return;
    }
    draw();
}

void ProgressHud::releaseInput()
{
    HudState& s = hud();
    if (s.inputHolds == 0)
        return;
    if (--s.inputHolds > 0)
        return;
    if (s.shownForHold) {
        dismiss();
        return;
    }
    draw();
}

bool ProgressHud::isInputHeld()
{
    return hud().inputHolds > 0;
}

void ProgressHud::dismiss()
{
    HudState& s = hud();
    s.shownForHold = false;
    if (s.inputHolds > 0) {
        // Input stays blocked while a change is under way: the overlay only empties.
        present(State::Busy, QStringLiteral("请稍候..."), -1);
        s.shownForHold = true;
        return;
    }
    s.state = State::Hidden;
    s.text.clear();
    if (s.hideTimer)
        s.hideTimer->stop();
    if (s.view)
        s.view->dismiss();
}

ProgressHud::State ProgressHud::state()
{
    const HudState& s = hud();
    return s.state == State::Busy && s.inputHolds > 0 ? State::BusyBlocking : s.state;
}

QString ProgressHud::text()
{
    return hud().text;
}

QWidget* ProgressHud::view()
{
    return hud().view.data();
}

void ProgressHud::setMessageDuration(int ms)
{
    hud().messageDuration = std::max(0, ms);
}

int ProgressHud::messageDuration()
{
    return hud().messageDuration;
}
