#include "ProgressHud.h"

// TODO(hud): overlay widget not built yet.
namespace {
ProgressHud::State g_state = ProgressHud::State::Hidden;
QString g_text;
int g_duration = 1500;
} // namespace

void ProgressHud::show(const QString& status) { g_state = State::Busy; g_text = status; }
void ProgressHud::showBlocking(const QString& status) { g_state = State::BusyBlocking; g_text = status; }
void ProgressHud::setStatus(const QString& status) { g_text = status; }
void ProgressHud::showSuccess(const QString& message, int) { g_state = State::Success; g_text = message; }
void ProgressHud::showError(const QString& message, int) { g_state = State::Error; g_text = message; }
void ProgressHud::dismiss() { g_state = State::Hidden; g_text.clear(); }
ProgressHud::State ProgressHud::state() { return g_state; }
QString ProgressHud::text() { return g_text; }
void ProgressHud::setMessageDuration(int ms) { g_duration = ms; }
int ProgressHud::messageDuration() { return g_duration; }
