// The bare program bench_detail_photos compares the app's 200-photo detail with: a plain Qt Widgets program,
// nothing of ours. Its window shows one row; a tap on it shows a scrolled grid of labels, fetches the photos
// with a QNetworkAccessManager (replies taken on the main thread), decodes each to the thumbnail size with
// QImageReader::setScaledSize on Qt's default pool (QThreadPool::globalInstance(), normal priority, one
// thread per usable core) and sets it on its label. It reports as BenchProbes::TapReport says.
//
// Usage: detail_photos_baseline <base address> <photo count> <thumbnail side in pixels>
#include "bench/BenchProbes.h"

#include <QApplication>
#include <QBuffer>
#include <QImageReader>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QThreadPool>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace {
QString photoPath(int i)
{
    return QStringLiteral("photos/p%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: detail_photos_baseline <base address> <photo count> <thumbnail side>\n");
        return 2;
    }
    const QString base = args.at(1);
    const int count = args.at(2).toInt();
    const int side = args.at(3).toInt();

    QWidget window;
    window.resize(320, 568);
    auto* stack = new QStackedLayout(&window);
    auto* row = new QPushButton(QStringLiteral("厨房水槽下方水管漏水"));
    row->setFixedHeight(64);
    auto* listPage = new QWidget;
    auto* listLayout = new QVBoxLayout(listPage);
    listLayout->addWidget(row);
    listLayout->addStretch();
    stack->addWidget(listPage);
    auto* scroll = new QScrollArea;
    stack->addWidget(scroll);

    QNetworkAccessManager network;
    QList<QLabel*> labels;
    BenchProbes::ShownWatcher watcher(
        count, [](QWidget* widget) { return !static_cast<QLabel*>(widget)->pixmap().isNull(); });
    BenchProbes::TapReport report(
        row, [&] { return watcher.done(); }, [] { QCoreApplication::exit(0); });

    QObject::connect(row, &QPushButton::clicked, &window, [&] {
        auto* content = new QWidget;
        const int gap = (320 - 4 * side) / 5;
        for (int i = 0; i < count; ++i) {
            auto* label = new QLabel(content);
            label->setGeometry(gap + (i % 4) * (side + gap), gap + (i / 4) * (side + gap), side, side);
            labels << label;
        }
        content->resize(320, gap + (count + 3) / 4 * (side + gap));
        scroll->setWidget(content);
        stack->setCurrentWidget(scroll);
        watcher.track(QList<QWidget*>(labels.begin(), labels.end()));
        for (int i = 0; i < count; ++i) {
            QNetworkReply* reply = network.get(QNetworkRequest(QUrl(base + photoPath(i))));
            QObject::connect(reply, &QNetworkReply::finished, content, [reply, side, target = labels.at(i)] {
                reply->deleteLater();
                const QByteArray bytes = reply->readAll();
                QThreadPool::globalInstance()->start([bytes, side, target = QPointer<QLabel>(target)] {
                    QBuffer buffer;
                    buffer.setData(bytes);
                    buffer.open(QIODevice::ReadOnly);
                    QImageReader reader(&buffer);
                    reader.setScaledSize(QSize(side, side));
                    const QImage image = reader.read();
                    QMetaObject::invokeMethod(
                        target.data(),
                        [target, image] {
                            if (target)
                                target->setPixmap(QPixmap::fromImage(image));
                        },
                        Qt::QueuedConnection);
                });
            });
        }
    });

    window.show();
    // Ready once the window system shows the window.
    QTimer wait;
    wait.setInterval(10);
    QObject::connect(&wait, &QTimer::timeout, &window, [&] {
        if (!window.windowHandle() || !window.windowHandle()->isExposed())
            return;
        wait.stop();
        report.ready(row, row->rect().center());
    });
    wait.start();
    return app.exec();
}
