// The baseline of bench_launch: a bare Qt Widgets window that shows one label. It reports, as the app's
// launch probe does, once its window's first frame has been drawn, and ends.
//
// The label reads a short Chinese text (the first tile's caption), not a Latin word: the app's first frame
// necessarily shows Chinese, so a bare program doing the same work also has fontconfig find it a CJK font
// and loads that font, as any Qt program showing Chinese does. It sets no font of its own; nothing else was
// added. (With the Latin label "Kestrune" it loaded only DejaVu Sans, and the comparison set the app's CJK
// font against none.)
//
// Built a second time as launch_baseline_network (KESTRUNE_BASELINE_NETWORK) for the settled figure: with
// KESTRUNE_LAUNCH_PROBE=settled:<ms> it then sends one request to KESTRUNE_SERVER_BASE_URL through Qt
// Network, as the app's first request does, and reports its memory <ms> after its process started.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <QWindow>

#ifdef KESTRUNE_BASELINE_NETWORK
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#endif

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {
qint64 memoryKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

#ifdef KESTRUNE_BASELINE_NETWORK
qint64 processAgeMs()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const double startTicks = fields.value(19).toDouble();
    const double upSeconds = uptime.readAll().split(' ').value(0).toDouble();
    const long ticks = sysconf(_SC_CLK_TCK);
    if (ticks <= 0 || startTicks <= 0)
        return 0;
    return qint64((upSeconds - startTicks / double(ticks)) * 1000);
}

void settle(int settleMs)
{
    auto* manager = new QNetworkAccessManager(QCoreApplication::instance());
    QNetworkRequest request(
        QUrl(qEnvironmentVariable("KESTRUNE_SERVER_BASE_URL") + QStringLiteral("Action")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    manager->post(request, QByteArrayLiteral("{}"));
    QTimer::singleShot(std::max<qint64>(0, settleMs - processAgeMs()), [] {
        QFile maps(QStringLiteral("/proc/self/maps"));
        const bool network = maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6Network");
        std::printf("launch-probe settled rss-kb=%lld peak-kb=%lld network=%d webengine=0\n",
                    static_cast<long long>(memoryKb("VmRSS:")), static_cast<long long>(memoryKb("VmHWM:")),
                    network ? 1 : 0);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
}
#endif

// Reports once the window's first frame has been drawn: the expose that draws it is handled right after
// this filter has seen it, and the report is queued behind that.
class FirstFrame : public QObject
{
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [] {
                std::printf("launch-probe home-shown peak-kb=%lld webengine=0\n",
                            static_cast<long long>(memoryKb("VmHWM:")));
                std::fflush(stdout);
#ifdef KESTRUNE_BASELINE_NETWORK
                const QString probe = qEnvironmentVariable("KESTRUNE_LAUNCH_PROBE");
                if (probe.startsWith(QLatin1String("settled:"))) {
                    settle(probe.mid(8).toInt());
                    return;
                }
#endif
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("服务中心"));
    label.resize(320, 568);
    label.setAlignment(Qt::AlignCenter);
    FirstFrame firstFrame;
    label.winId(); // the native window now, so the filter sees its first expose
    label.windowHandle()->installEventFilter(&firstFrame);
    label.show();
    return app.exec();
}
