/*
 * Drives a WebView from tests. evaluate sends a script and turns the event loop until its answer
 * arrives, the view's widget goes away or time runs out. waitForPage polls the URL and the
 * document's readiness through evaluate. click finds an element's centre by script and sends a
 * mouse click there, and html wraps a body and head into a UTF-8 page.
 */
#include "tests/support/WebTest.h"

#include "platform/WebView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <memory>
#include <optional>

namespace WebTest {

QVariant evaluate(WebView* view, const QString& script, int timeoutMs)
{
    if (!view)
        return {};
    // Shared, so the slot the callback writes outlives this call if the answer comes after a
    // time-out.
    auto result = std::make_shared<std::optional<QVariant>>();
    view->runJavaScript(script, [result](const QVariant& v) { *result = v; });
    // Turns null when the widget is destroyed, which ends the wait instead of touching a dead
    // view.
    QPointer<QWidget> alive(view->widget());
    if (!QTest::qWaitFor([&] { return !alive || result->has_value(); }, timeoutMs) || !alive)
        return {};
    return result->value_or(QVariant());
}

bool waitForPage(WebView* view, const QString& url, int timeoutMs)
{
    // With no view, alive is null, so the wait runs out and returns false without calling view.
    QPointer<QWidget> alive(view ? view->widget() : nullptr);
    return QTest::qWaitFor(
        [&] {
            if (!alive || view->url().toString() != url)
                return false;
            // A script sent while the document is being replaced may never answer: ask again soon.
            return evaluate(view, QStringLiteral("document.readyState"), 200).toString() ==
                   QLatin1String("complete");
        },
        timeoutMs);
}

bool click(WebView* view, const QString& selector)
{
    if (!view)
        return false;
    // The selector is written as a one-element JSON array with its brackets cut off, which leaves
    // a quoted, escaped JavaScript string: a#b becomes "a#b".
    const QString script =
        QStringLiteral("(function () { var e = document.querySelector(%1); if (!e) return null;"
                       " var r = e.getBoundingClientRect();"
                       " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
            .arg(QString::fromUtf8(QJsonDocument(QJsonArray{selector}).toJson(QJsonDocument::Compact))
                     .mid(1)
                     .chopped(1));
    const QVariantList centre = evaluate(view, script).toList();
    // A missing element (the script's null) or a time-out gives no two-number list.
    if (centre.size() != 2)
        return false;
    const QPoint point(qRound(centre.at(0).toDouble()), qRound(centre.at(1).toDouble()));
    QWidget* target = view->widget()->focusProxy() ? view->widget()->focusProxy() : view->widget();
    // An element whose centre lies outside the target, such as one scrolled out of view, is not
    // clicked.
    if (!target->rect().contains(point))
        return false;
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, point);
    return true;
}

QByteArray html(const QString& body, const QString& head)
{
    return (QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">") + head +
            QStringLiteral("</head><body>") + body + QStringLiteral("</body></html>"))
        .toUtf8();
}

} // namespace WebTest
