// The baseline of bench_launch: a bare Qt Widgets window that shows one label. It reports, as the app's
// launch probe does, once its window has been painted, and ends.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTimer>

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
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Kestrune"));
    label.resize(320, 568);
    label.setAlignment(Qt::AlignCenter);
    label.show();
    QTimer::singleShot(0, &label, [&label] {
        label.repaint();
        std::printf("launch-probe home-shown peak-kb=%lld webengine=0\n",
                    static_cast<long long>(peakMemoryKb()));
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    return app.exec();
}
