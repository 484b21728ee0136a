/*
 * Installs one shared message handler while any guard lives, counting guards so that the first
 * installs it and the last restores the handler before it. The handler passes each message on,
 * then fails the current test at the warning's source when the message is a painting, widget or
 * layout warning raised on the main thread inside a test function; otherwise it queues the text
 * under a mutex. The last guard's destructor fails once for each queued message.
 */
#include "tests/support/QtWarningGuard.h"

#include <QCoreApplication>
#include <QMutex>
#include <QStringList>
#include <QTest>
#include <QThread>

namespace {
QtMessageHandler previousHandler = nullptr;
int guards = 0;
QMutex pendingMutex;
QStringList pendingFromOtherThreads;

bool onMainThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    // False before a QCoreApplication exists, so such early messages are queued.
    return app && QThread::currentThread() == app->thread();
}

void fail(const QString& message, const char* file, int line)
{
    const QByteArray text = ("Qt painting, widget or layout warning: " + message).toLocal8Bit();
    // When the log context gives no source file, the failure is reported at this file instead.
    QTest::qFail(text.constData(), file ? file : __FILE__, file ? line : __LINE__);
}

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Logged as usual (and still subject to the test's own expectations of messages) before failing.
    if (previousHandler)
        previousHandler(type, context, message);
    if (!QtWarningGuard::isPaintingWidgetOrLayoutWarning(type, context.category, message))
        return;
    if (onMainThread() && QTest::currentTestFunction()) {
        fail(message, context.file, context.line);
        return;
    }
    const QMutexLocker lock(&pendingMutex);
    pendingFromOtherThreads << message;
}
} // namespace

QtWarningGuard::QtWarningGuard()
{
    // Only the first guard installs the handler; nested guards only count.
    if (guards++ == 0)
        previousHandler = qInstallMessageHandler(handler);
}

QtWarningGuard::~QtWarningGuard()
{
    if (--guards > 0)
        return;
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
    QStringList pending;
    {
        const QMutexLocker lock(&pendingMutex);
        // Swapped out under the lock and failed outside it, so the lock is not held while failing.
        pending.swap(pendingFromOtherThreads);
    }
    for (const QString& message : std::as_const(pending))
        fail(message, nullptr, 0);
}

bool QtWarningGuard::isPaintingWidgetOrLayoutWarning(QtMsgType type, const char* category,
                                                     const QString& message)
{
    if (type != QtWarningMsg && type != QtCriticalMsg)
        return false;
    // A null category is treated as empty, so only the message text can match.
    const QLatin1String cat(category ? category : "");
    for (const char* prefix : {"qt.widgets", "qt.gui.painting", "qt.painting", "qt.gui.drawing"}) {
        if (cat.startsWith(QLatin1String(prefix)))
            return true;
    }
    // Qt's painting, widget and layout code warns in the default category, each message led by its class.
    static const char* const leads[] = {"QPainter::",      "QPainter:",        "Painter not active",
                                        "QPaintDevice",    "QPaintEngine",     "QPixmap::",
                                        "QBackingStore",   "QWidget::",        "QWidget:",
                                        "QWidgetWindow",   "QLayout",          "QBoxLayout",
                                        "QGridLayout",     "QFormLayout",      "QStackedLayout",
                                        "QGraphicsEffect", "QStyleSheetStyle", "Could not parse stylesheet"};
    const QString trimmed = message.trimmed();
    for (const char* lead : leads) {
        if (trimmed.startsWith(QLatin1String(lead)))
            return true;
    }
    return false;
}
