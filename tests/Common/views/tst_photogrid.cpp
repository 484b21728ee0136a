/*
 * Checks PhotoGrid's slot arithmetic and its two configurations: the request form grid and the
 * worker's strip. It also checks how the grid works with the photo picker, the full-screen viewer
 * and the progress HUD. Photos are drawn in process, each with its number and a hue derived from
 * it, so a pixel sample at (5, 5) tells which photo sits in a slot, with near() allowing for the
 * drift of a JPEG round trip. Screen tests push a FormScreen through a ScreenTest and drive the
 * grid by clicks. PhotoPickerTestSource supplies the album images, camera frames and picked files.
 * cleanup dismisses the HUD because several tests leave a message on it.
 */
#include "Common/views/ImageDetailViewController.h"
#include "Common/views/PhotoGrid.h"
#include "Common/views/PhotoGridGeometry.h"
#include "Common/views/PhotoPageView.h"
#include "Common/views/SuperViewController.h"
#include "platform/Alert.h"
#include "platform/ImageView.h"
#include "platform/MainScreen.h"
#include "platform/NavigationController.h"
#include "platform/PhotoPicker.h"
#include "platform/PhotoPickerTestSource.h"
#include "platform/ProgressHud.h"
#include "tests/support/ScreenTest.h"

#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QtMath>
#include <QtTest>

namespace {
QImage numbered(int n)
{
    QImage image(120, 90, QImage::Format_RGB32);
    // The hue steps by 37 degrees per number, so neighbours differ clearly: 8 gives hue 296 and 9
    // gives 333.
    image.fill(QColor::fromHsv((n * 37) % 360, 160, 230));
    QPainter painter(&image);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    // The digit sits centred, so the corner pixel at (5, 5) the tests sample keeps the fill
    // colour.
    font.setPixelSize(48);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(n));
    return image;
}

QList<Photo> photos(int count, int first = 1)
{
    QList<Photo> list;
    for (int i = 0; i < count; ++i)
        list << Photo::fromImage(numbered(first + i));
    return list;
}

// A form with the grid under a 100-point header, as the request form lays it.
class FormScreen : public SuperViewController
{
    Q_OBJECT
public:
    explicit FormScreen(const PhotoGrid::Config& config = PhotoGrid::Config::requestForm()) : m_config(config)
    {
    }
    PhotoGrid* grid = nullptr;

protected:
    void viewDidLoad() override
    {
        SuperViewController::viewDidLoad();
        setTitle(QStringLiteral("报修"));
        grid = new PhotoGrid(m_config, MainScreen::width, this);
        // The grid is placed 100 points down. Positions the tests read from its buttons are
        // relative to the grid, not to the screen.
        grid->move(0, 100);
        grid->show();
    }

private:
    PhotoGrid::Config m_config;
};

// Colours through a JPEG round trip.
bool near(QRgb a, QRgb b)
{
    // Each channel may differ by up to 15. Compressed photos are compared this way, while exact
    // comparisons are used only where the pixels come back unchanged.
    return qAbs(qRed(a) - qRed(b)) < 16 && qAbs(qGreen(a) - qGreen(b)) < 16 && qAbs(qBlue(a) - qBlue(b)) < 16;
}

QPoint addButtonPosition(PhotoGrid* grid)
{
    return grid->addButton()->pos();
}
} // namespace

class TestPhotoGrid : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { ProgressHud::dismiss(); }

    // Slots and height for a grid 320 points wide.
    void geometry_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("maxCount");
        QTest::addColumn<int>("photoCount");
        QTest::addColumn<int>("slotCount");
        QTest::addColumn<QPoint>("lastSlot"); // whole points
        QTest::addColumn<int>("bottom");
        // Form: gap 4.8.
        QTest::newRow("form, 0") << 74 << 0 << 9 << 0 << 1 << QPoint(4, 4) << 78;
        QTest::newRow("form, 1") << 74 << 0 << 9 << 1 << 2 << QPoint(83, 4) << 78;
        QTest::newRow("form, 4: add button opens row 2") << 74 << 0 << 9 << 4 << 5 << QPoint(4, 83) << 157;
        QTest::newRow("form, 8") << 74 << 0 << 9 << 8 << 9 << QPoint(4, 162) << 236;
        // With 9 photos of 9 there is no add slot, so the last slot is still the ninth photo, at
        // the start of row three: 4.8 + 2 × 78.8 = 162.4, truncated to 162.
        QTest::newRow("form, 9: no add button") << 74 << 0 << 9 << 9 << 9 << QPoint(4, 162) << 236;
        // Worker's strip: gap 8 under the 28-point hint.
        QTest::newRow("strip, 0") << 70 << 28 << 8 << 0 << 1 << QPoint(8, 36) << 106;
        QTest::newRow("strip, 1") << 70 << 28 << 8 << 1 << 2 << QPoint(86, 36) << 106;
        QTest::newRow("strip, 3") << 70 << 28 << 8 << 3 << 4 << QPoint(242, 36) << 106;
        QTest::newRow("strip, 4") << 70 << 28 << 8 << 4 << 5 << QPoint(8, 114) << 184;
        QTest::newRow("strip, 8: no add button") << 70 << 28 << 8 << 8 << 8 << QPoint(242, 114) << 184;
    }
    void geometry()
    {
        QFETCH(int, side);
        QFETCH(int, top);
        QFETCH(int, maxCount);
        QFETCH(int, photoCount);
        QFETCH(int, slotCount);
        QFETCH(QPoint, lastSlot);
        QFETCH(int, bottom);
        const PhotoGridGeometry g{320, side, float(top)};
        // The slot count is photos plus one for the add button, capped at the maximum, so a full
        // grid has no add slot.
        QCOMPARE(PhotoGridGeometry::slotCount(photoCount, maxCount), slotCount);
        const QRectF last = g.slotRect(slotCount - 1);
        // Positions are truncated to whole points before comparing, because the gaps are
        // fractional.
        QCOMPARE(QPoint(int(last.x()), int(last.y())), lastSlot);
        QCOMPARE(last.size(), QSizeF(side, side));
        QCOMPARE(g.bottom(slotCount), bottom);
    }

    // The strip is as high as its rows plus 8: 114 with one row, 192 with two.
    void stripHeight_data()
    {
        QTest::addColumn<int>("photoCount");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("addShown");
        QTest::newRow("0 after a deletion") << 0 << 114 << true;
        QTest::newRow("1") << 1 << 114 << true;
        QTest::newRow("3") << 3 << 114 << true;
        QTest::newRow("4") << 4 << 192 << true;
        QTest::newRow("8") << 8 << 192 << false;
    }
    void stripHeight()
    {
        QFETCH(int, photoCount);
        QFETCH(int, height);
        QFETCH(bool, addShown);
        PhotoGrid strip(PhotoGrid::Config::workerStrip(), 320);
        // Before the first photo: the owner's height, the add button at x 5 on the grid's top edge.
        QCOMPARE(strip.height(), 114);
        // Before any photo the add button is at (5, 28), not at the first slot's (8, 36) that the
        // geometry gives.
        QCOMPARE(addButtonPosition(&strip), QPoint(5, 28));
        QSignalSpy relaid(&strip, &PhotoGrid::layoutChanged);
        // At least one photo is added, so the zero case can reach an empty strip through a
        // deletion.
        strip.addPhotos(photos(qMax(1, photoCount)));
        if (photoCount == 0)
            strip.removeAt(0);
        QCOMPARE(strip.count(), photoCount);
        QCOMPARE(strip.height(), height);
        QCOMPARE(strip.addButton()->isVisibleTo(&strip), addShown);
        // Each addPhotos call or removal emits layoutChanged once, whatever the batch size. The
        // zero case adds and then removes, so it sees two.
        QCOMPARE(relaid.size(), photoCount == 0 ? 2 : 1);
    }

    void formGridBeforeAndAfterPhotos()
    {
        ScreenTest t;
        auto* form = new FormScreen;
        t.push(form);
        PhotoGrid* grid = form->grid;
        QCOMPARE(addButtonPosition(grid), QPoint(5, 0));
        // The form grid is one slot high with no margin below it, unlike the strip's extra 8.
        QCOMPARE(grid->height(), 74);
        grid->addPhotos(photos(5));
        QCOMPARE(grid->photoButtons().size(), 5);
        QCOMPARE(grid->photoButtons().at(4)->pos(), QPoint(4, 83));
        QCOMPARE(grid->photoButtons().at(4)->size(), QSize(74, 74));
        // The add button takes the slot after the fifth photo, the second slot of row two.
        QCOMPARE(addButtonPosition(grid), QPoint(83, 83));
        QCOMPARE(grid->height(), 157);
        QCOMPARE(grid->photos().size(), 5);
        t.shot("common_photo_grid_photos");
    }

    // 7 photos on the form and 5 chosen in the album: 2 join, and the picker says why.
    void albumAddsOnlyWhatFits()
    {
        ScreenTest t;
        PhotoPickerTestSource source;
        auto* form = new FormScreen;
        t.push(form);
        PhotoGrid* grid = form->grid;
        grid->addPhotos(photos(7));
        QList<QImage> chosen;
        for (int i = 8; i <= 12; ++i)
            chosen << numbered(i);
        source.setAlbumImages(chosen);

        QTest::mouseClick(grid->addButton(), Qt::LeftButton);
        Alert* sheet = t.waitForAlert();
        QVERIFY(sheet);
        QCOMPARE(sheet->style(), Alert::Style::ActionSheet);
        QCOMPARE(sheet->title(), QString());
        // The form's add button offers an untitled action sheet with camera, album and cancel, in
        // that order.
        QCOMPARE(sheet->buttonTitles(), (QStringList{"拍照", "从手机选择", "取消"}));
        QVERIFY(t.pressAlertButton(QStringLiteral("从手机选择")));

        QTRY_COMPARE(grid->count(), 9);
        // With 7 photos and a maximum of 9, the album is asked for 2, not the 5 the user chose.
        QCOMPARE(source.lastAlbumMaximum(), 2);
        QCOMPARE(ProgressHud::text(), PhotoPicker::cutMessage(2));
        QVERIFY(!grid->addButton()->isVisibleTo(grid));
        // The first two chosen, in order, after the seven.
        QVERIFY(near(grid->images().at(7).pixel(5, 5), numbered(8).pixel(5, 5)));
        QVERIFY(near(grid->images().at(8).pixel(5, 5), numbered(9).pixel(5, 5)));
        // Shows that photos 8 and 9 really differ at the sampled pixel, so the two checks above
        // also prove the order.
        QVERIFY(!near(numbered(8).pixel(5, 5), numbered(9).pixel(5, 5)));
        t.shot("common_photo_grid_album_cut");
        ProgressHud::dismiss();
        t.shot("common_photo_grid_full");
    }

    // At the maximum the add button hides; a deletion in the viewer brings it back in the freed slot.
    void deletingInTheViewerFreesASlot()
    {
        ScreenTest t;
        auto* form = new FormScreen;
        t.push(form);
        PhotoGrid* grid = form->grid;
        grid->addPhotos(photos(9));
        QVERIFY(!grid->addButton()->isVisibleTo(grid));
        // Adding beyond the maximum is ignored rather than replacing photos.
        grid->addPhotos(photos(1, 10)); // beyond the maximum: dropped
        QCOMPARE(grid->count(), 9);
        QSignalSpy deleted(grid, &PhotoGrid::photoDeleted);
        QSignalSpy relaid(grid, &PhotoGrid::layoutChanged);

        QTest::mouseClick(grid->photoButtons().at(2), Qt::LeftButton);
        auto* viewer = qobject_cast<ImageDetailViewController*>(t.nav()->topViewController());
        QVERIFY(viewer);
        QCOMPARE(viewer->imageArray().size(), 9);
        QCOMPARE(viewer->currentIndex(), 2);
        QVERIFY(!viewer->notDel());
        // Deleting from the viewer reaches the grid as photoDeleted with the slot index, and as
        // one relayout.
        viewer->deleteAction();

        QCOMPARE(deleted.size(), 1);
        QCOMPARE(deleted.first().at(0).toInt(), 2);
        QCOMPARE(relaid.size(), 1);
        QCOMPARE(grid->count(), 8);
        QVERIFY(grid->addButton()->isVisibleTo(grid));
        // With 8 photos the add button returns to the ninth slot, the start of row three.
        QCOMPARE(addButtonPosition(grid), QPoint(4, 162));
        // The third photo went; the fourth took its place.
        QCOMPARE(grid->images().at(2).pixel(5, 5), numbered(4).pixel(5, 5));
    }

    // The grid keeps small thumbnails only; the viewer shows a picked photo at its page's size, decoded from
    // the file when the page comes near, the thumbnail until then.
    void viewerShowsAPickedPhotoAtItsPageSize()
    {
        ScreenTest t;
        PhotoPickerTestSource source;
        auto* form = new FormScreen;
        t.push(form);
        PhotoGrid* grid = form->grid;
        QImage large(2400, 1800, QImage::Format_RGB32);
        large.fill(Qt::darkGreen);
        // The left 600 columns are yellow, so the decoded image's orientation and crop show at its
        // two edges.
        QPainter(&large).fillRect(0, 0, 600, 1800, Qt::yellow);
        const Photo photo = Photo::fromFile(source.imageFile(large));
        QVERIFY(!photo.isNull());
        grid->addPhotos({photo});
        // The thumbnail is what the grid's largest square shows, in the screen's pixels: it covers the
        // square.
        QCOMPARE(grid->images().first().height(), Photo::thumbnailSide());
        QVERIFY(grid->images().first().height() >=
                qCeil(PhotoGrid::Config::requestForm().side * grid->devicePixelRatioF()));

        QTest::mouseClick(grid->photoButtons().first(), Qt::LeftButton);
        auto* viewer = qobject_cast<ImageDetailViewController*>(t.nav()->topViewController());
        QVERIFY(viewer);
        ImageView* shown = viewer->pages().first()->imageView();
        // Sharp at the page's greatest zoom, within it, kept in proportion.
        const QSize bounds = shown->size() * shown->devicePixelRatioF() * 2;
        // A 4:3 thumbnail is thumbnailSide × 4 / 3 wide, so anything wider must be the full
        // decode. Decoding the file may take long, hence the 30-second limit.
        QTRY_VERIFY_WITH_TIMEOUT(shown->image().width() > Photo::thumbnailSide() * 4 / 3, 30000);
        // The decode fills the bounds while keeping the file's 4:3 proportion.
        QCOMPARE(shown->image().size(), QSize(2400, 1800).scaled(bounds, Qt::KeepAspectRatio));
        QVERIFY(near(shown->image().pixel(5, 5), qRgb(255, 255, 0)));
        QVERIFY(near(shown->image().pixel(shown->image().width() - 5, 5), QColor(Qt::darkGreen).rgb()));
        t.shot("common_photo_grid_viewer_picked");
    }

    void stripTakesPhotosWithTheCameraOnly()
    {
        ScreenTest t;
        PhotoPickerTestSource source;
        source.setCameraFrames({numbered(1)});
        auto* form = new FormScreen(PhotoGrid::Config::workerStrip());
        t.push(form);
        PhotoGrid* strip = form->grid;
        QTest::mouseClick(strip->addButton(), Qt::LeftButton);
        // The strip skips the sheet and goes straight to the camera, so no alert may be open.
        QVERIFY(!Alert::current()); // no sheet: straight to the camera
        QVERIFY(source.pressShutter());
        QTRY_COMPARE(strip->count(), 1);
        QCOMPARE(strip->photos().first().size(), QSize(120, 90));
        QCOMPARE(strip->height(), 114);
        // After one photo, the add button sits in the second slot at (86, 36).
        QCOMPARE(addButtonPosition(strip), QPoint(86, 36));
    }

    void noCameraAddsNothing()
    {
        ScreenTest t;
        PhotoPickerTestSource source;
        source.setCameraAvailable(false);
        auto* form = new FormScreen(PhotoGrid::Config::workerStrip());
        t.push(form);
        PhotoGrid* strip = form->grid;
        QSignalSpy unavailable(strip, &PhotoGrid::cameraUnavailable);
        QTest::mouseClick(strip->addButton(), Qt::LeftButton);
        // The signal comes through the event loop, so the test waits for it rather than checking
        // at once.
        QTRY_COMPARE(unavailable.size(), 1);
        QCOMPARE(strip->count(), 0);
        // With nothing added, the strip keeps its one-row height of 114.
        QCOMPARE(strip->height(), 114);
        // The picker says so, as wherever a camera is asked for.
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Error);
        QCOMPARE(ProgressHud::text(), PhotoPicker::noCameraMessage());
    }

    // Photos already on the server count toward the maximum, stay out of photos(), and report their entry
    // when deleted.
    void remotePhotosCountButAreNotUploaded()
    {
        ScreenTest t;
        auto* form = new FormScreen;
        t.push(form);
        PhotoGrid* grid = form->grid;
        // The port-1 URL is never fetched by the checks below; only the entry object travels.
        grid->addRemotePhoto(QUrl("http://127.0.0.1:1/upload/a.jpg"),
                             {{"PicID", 12}, {"Pic", "upload/a.jpg"}});
        grid->addPhotos(photos(8));
        QCOMPARE(grid->count(), 9);
        // A remote photo fills a slot but is left out of photos(), which gives 8 files for 9
        // slots.
        QCOMPARE(grid->photos().size(), 8);
        QVERIFY(grid->isRemote(0));
        QVERIFY(!grid->addButton()->isVisibleTo(grid));
        QSignalSpy deleted(grid, &PhotoGrid::photoDeleted);
        QTest::mouseClick(grid->photoButtons().at(0), Qt::LeftButton);
        auto* viewer = qobject_cast<ImageDetailViewController*>(t.nav()->topViewController());
        QVERIFY(viewer);
        viewer->deleteAction();
        QCOMPARE(deleted.size(), 1);
        // The signal's second argument carries the deleted remote photo's server entry, so its
        // PicID is 12.
        QCOMPARE(deleted.first().at(1).toJsonObject().value("PicID").toInt(), 12);
        QCOMPARE(grid->count(), 8);
        // The first local photo moves into slot 0, which is no longer remote.
        QVERIFY(!grid->isRemote(0));
    }
};

QTEST_MAIN(TestPhotoGrid)
#include "tst_photogrid.moc"
