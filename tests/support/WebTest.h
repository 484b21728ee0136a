#pragma once

#include "tests/support/TestWaits.h"

#include <QString>
#include <QVariant>

class WebView;

// Helpers for tests that drive web views (the web module).
namespace WebTest {

// Runs a script in the view's main frame and waits for its result; an invalid QVariant on time-out.
QVariant evaluate(WebView* view, const QString& script, int timeoutMs = TestWaits::kSlowLimitMs);

// Waits until the view's main frame shows `url` and its document has finished loading.
bool waitForPage(WebView* view, const QString& url, int timeoutMs = TestWaits::kSlowLimitMs);

// Clicks the centre of the first element matching a CSS selector as a user would (mouse events on the
// view), so that the page sees a user gesture; false when there is no such element in view.
bool click(WebView* view, const QString& selector);

// The text of an HTML page (UTF-8).
QByteArray html(const QString& body, const QString& head = {});

} // namespace WebTest
