#include "platform/MainWindow.h"
#include "platform/PhotoPicker.h"
#include "tests/support/ScreenTest.h"
#include "tests/support/Screenshot.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QScreen>
#include <QtTest>

#include <optional>

// Where the album opens on a real window system (this program runs on a virtual X server with Qt's xcb
// platform, which places windows as a desktop does; the offscreen platform places them by other rules).
class TestAlbumDialogXcb : public QObject
{
    Q_OBJECT

    static QFileDialog* shownDialog(MainWindow* window)
    {
        const auto dialogs = window->findChildren<QFileDialog*>();
        for (QFileDialog* dialog : dialogs) {
            if (dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }

private slots:
    void initTestCase() { QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb")); }

    void opensCentredOverTheAppWindow_data()
    {
        QTest::addColumn<QPoint>("at"); // the window's place on the screen
        QTest::newRow("away from the corner") << QPoint(300, 200);
        QTest::newRow("off the middle") << QPoint(150, 90);
        QTest::newRow("low on the screen") << QPoint(700, 420);
    }

    // Over a window that is not at the screen's corner, the album opens centred on it, as a phone's album
    // covers the app; so does every other window the pickers open (the camera is a layer of the window).
    void opensCentredOverTheAppWindow()
    {
        QFETCH(QPoint, at);
        QVERIFY(!PhotoPicker::testSource());
        ScreenTest t;
        const QRect available = t.window()->screen()->availableGeometry();
        t.window()->move(available.topLeft() + at);
        QTRY_COMPARE(t.window()->frameGeometry().topLeft(), available.topLeft() + at);
        QObject context;
        std::optional<PhotoPicker::Result> answer;
        PhotoPicker::pickFromAlbum(3, &context, [&](const PhotoPicker::Result& r) { answer = r; });
        QFileDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = shownDialog(t.window())));
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        const QPoint offset = dialog->frameGeometry().center() - t.window()->frameGeometry().center();
        QVERIFY2(offset.manhattanLength() <= 2,
                 qPrintable(QStringLiteral("album at %1,%2 %3x%4 over the window at %5,%6 %7x%8")
                                .arg(dialog->frameGeometry().x())
                                .arg(dialog->frameGeometry().y())
                                .arg(dialog->frameGeometry().width())
                                .arg(dialog->frameGeometry().height())
                                .arg(t.window()->frameGeometry().x())
                                .arg(t.window()->frameGeometry().y())
                                .arg(t.window()->frameGeometry().width())
                                .arg(t.window()->frameGeometry().height())));
        // The whole screen, where the placement shows.
        const QString tag =
            QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
        QVERIFY(t.window()->screen()->grabWindow(0).save(
            QDir(screenshotsDirectory())
                .filePath(QStringLiteral("platform_album_dialog_placed_%1.png").arg(tag))));
        dialog->reject();
        QTRY_VERIFY(answer);
        // The only top-level window the app opened was the album.
        for (QWidget* top : QApplication::topLevelWidgets())
            QVERIFY2(!top->isVisible() || top == t.window() || qobject_cast<QFileDialog*>(top),
                     top->metaObject()->className());
    }
};

QTEST_MAIN(TestAlbumDialogXcb)
#include "tst_albumdialog_xcb.moc"
