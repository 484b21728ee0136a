/*
 * Tests the viewer for photos given as server paths. Each page's image is fetched through the
 * shared `ImageLoader` from a `FixtureServer`, and a path the server lacks keeps the placeholder.
 * This viewer shows the bar with a one-based counter but has no delete button, and `deleteAction`
 * removes nothing. Double taps zoom between scales 1 and 2 as in the in-memory viewer.
 */
#include "Common/views/ImageListViewController.h"
#include "Common/views/PhotoPageView.h"
#include "platform/ImageLoader.h"
#include "platform/ImageView.h"
#include "platform/Images.h"
#include "platform/MainScreen.h"
#include "platform/NavigationBar.h"
#include "platform/NavigationController.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/ScreenTest.h"

#include <QBuffer>
#include <QPainter>
#include <QtTest>

namespace {
// PNG bytes, served under `.jpg` paths with a PNG content type. The ring sits away from pixel (5,
// 5), so `colourOf` reads the fill.
QByteArray png(const QColor& color)
{
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(color);
    QPainter p(&image);
    p.setPen(QPen(Qt::white, 8));
    p.drawEllipse(QRect(120, 70, 160, 160));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QColor colourOf(PhotoPageView* page)
{
    return page->imageView()->image().pixelColor(5, 5);
}
} // namespace

class TestImageListViewController : public QObject
{
    Q_OBJECT

private slots:
    // Empties the shared loader's memory cache so that images loaded by one test cannot answer
    // another test's requests.
    void init() { ImageLoader::shared().clearMemoryCache(); }

    void showsServerPhotosFromThePageAskedFor()
    {
        FixtureServer server;
        server.serveStatic("upload/repair/p0.jpg", png(QColor(52, 152, 219)), "image/png");
        server.serveStatic("upload/repair/p1.jpg", png(QColor(230, 126, 34)), "image/png");
        ScreenTest t;
        t.useServer(server);
        // Hidden before the push, to check that the viewer turns the bar back on.
        t.nav()->setNavigationBarHidden(true);

        auto* viewer = new ImageListViewController;
        viewer->setImageArray({"upload/repair/p0.jpg", "upload/repair/p1.jpg", "upload/repair/gone.jpg"});
        viewer->setCurrentIndex(1);
        t.push(viewer);

        // The bar comes back for the viewer.
        QVERIFY(!t.nav()->isNavigationBarHidden());
        QCOMPARE(t.nav()->navigationBar()->titleText(), QString("2/3"));
        QCOMPARE(t.nav()->navigationBar()->rightView(), nullptr);
        QCOMPARE(viewer->pager()->geometry(), viewer->rect());
        // Index 1 puts the pager one page width in.
        QCOMPARE(viewer->pager()->contentOffset(), QPoint(MainScreen::width, 0));
        QCOMPARE(viewer->palette().color(QPalette::Window), QColor(Qt::black));

        // Retried because loading is asynchronous.
        QTRY_COMPARE(colourOf(viewer->pages().at(1)), QColor(230, 126, 34));
        QTRY_COMPARE(colourOf(viewer->pages().at(0)), QColor(52, 152, 219));
        // A photo the server does not have keeps the placeholder.
        // The viewer's request and this one share the transfer; once this one is answered, so is the
        // viewer's.
        bool answered = false;
        QObject context;
        ImageLoader::shared().load(server.url("upload/repair/gone.jpg"), &context,
                                   [&answered](const QImage&) { answered = true; });
        QTRY_VERIFY(answered);
        // Lets the viewer's own queued answer for the missing photo be delivered before its page
        // is read.
        QCoreApplication::processEvents();
        // The placeholder is the image named `defaultImg`.
        QCOMPARE(viewer->pages().at(2)->imageView()->image(), imageNamed("defaultImg").toImage());
        t.shot("common_image_list");

        // Moving the pager directly updates both the counter and the current index.
        viewer->pager()->setContentOffset(QPoint(0, 0));
        QCOMPARE(t.nav()->navigationBar()->titleText(), QString("1/3"));
        QCOMPARE(viewer->currentIndex(), 0);
        viewer->deleteAction(); // cannot delete
        QCOMPARE(viewer->pages().size(), 3);
    }

    void doubleTapZooms()
    {
        ScreenTest t;
        auto* viewer = new ImageListViewController;
        // These paths are not served; the pages exist anyway, so zoom can be tested without
        // loading.
        viewer->setImageArray({"a.png", "b.png"});
        t.push(viewer);
        PhotoPageView* page = viewer->pages().at(0);
        QTest::mouseDClick(page, Qt::LeftButton, {}, QPoint(100, 100));
        QTRY_COMPARE(page->zoomScale(), 2.0);
        // On a page already at scale 2, the handler returns it to 1.
        viewer->handleDoubleTapGesture(page);
        QTRY_COMPARE(page->zoomScale(), 1.0);
    }
};

QTEST_MAIN(TestImageListViewController)
#include "tst_imagelistviewcontroller.moc"
