// The baseline of bench_launch: a bare Qt Widgets window that shows one label. It reports, as the app's
// launch probe does, once its window's first frame has been drawn, and ends.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace {
qint64 peakMemoryKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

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
                            static_cast<long long>(peakMemoryKb()));
                std::fflush(stdout);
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
    QLabel label(QStringLiteral("Kestrune"));
    label.resize(320, 568);
    label.setAlignment(Qt::AlignCenter);
    FirstFrame firstFrame;
    label.winId(); // the native window now, so the filter sees its first expose
    label.windowHandle()->installEventFilter(&firstFrame);
    label.show();
    return app.exec();
}
