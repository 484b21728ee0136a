// The baseline of bench_web_open: a bare program with a window of the app's size and a button; once the
// window has drawn its first frame, it clicks the button, whose handler creates a QWebEngineView over the
// window on the page given as its argument. Like the app's probe, it prints the click's time on the steady
// clock:
//     web-open-probe tapped-ns=<ns>
// so both sides are timed from a click in a running process to the page's first frame (the page reports it).
#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>

#include <chrono>
#include <cstdio>

namespace {
class FirstFrame : public QObject
{
public:
    explicit FirstFrame(QPushButton* button) : m_button(button) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            // After the frame is drawn, as the app taps its tile.
            QTimer::singleShot(0, m_button, [button = m_button] {
                const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                    std::chrono::steady_clock::now().time_since_epoch())
                                    .count();
                std::printf("web-open-probe tapped-ns=%lld\n", static_cast<long long>(ns));
                std::fflush(stdout);
                button->click();
            });
        }
        return false;
    }

private:
    QPushButton* m_button;
    bool m_done = false;
};
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QUrl page(QString::fromLocal8Bit(argv[1]));
    QWidget window;
    window.resize(320, 568);
    auto* button = new QPushButton(QStringLiteral("要什么"), &window);
    button->setGeometry(20, 100, 80, 80);
    QObject::connect(button, &QPushButton::clicked, &window, [&window, page] {
        auto* view = new QWebEngineView(&window);
        view->setGeometry(window.rect());
        view->load(page);
        view->show();
    });
    FirstFrame watcher(button);
    window.installEventFilter(&watcher);
    window.show();
    return app.exec();
}
