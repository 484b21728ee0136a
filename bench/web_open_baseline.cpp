// The baseline of bench_web_open: a bare program that opens a QWebEngineView on the page given as its
// argument, in a window of the app's size. The page itself reports its first frame to the benchmark.
#include <QApplication>
#include <QUrl>
#include <QWebEngineView>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QWebEngineView view;
    view.resize(320, 568);
    view.load(QUrl(QString::fromLocal8Bit(argv[1])));
    view.show();
    return app.exec();
}
