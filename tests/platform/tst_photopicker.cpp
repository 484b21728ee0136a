/*
 * Exercises the photo picker against PhotoPickerTestSource, which supplies album images and camera
 * frames so no real device is needed. Every test image is split red on the left and blue on the
 * right, so a turned or cropped result shows up as colours in the wrong place. Each picking test
 * builds a ScreenTest window, sets up the source, starts a pick with an Answer catching the
 * callback, then waits with QTRY because answers arrive later from the event loop. The album tests
 * read ProgressHud, which is why cleanup dismisses it after each test.
 */
#include "platform/CameraDialog.h"
#include "platform/CameraModule.h"
#include "platform/MainWindow.h"
#include "platform/Photo.h"
#include "platform/PhotoPicker.h"
#include "platform/PhotoPickerCropView.h"
#include "platform/PhotoPickerTestSource.h"
#include "platform/ProgressHud.h"
#include "tests/support/ScreenTest.h"

#include <QPainter>
#include <QPushButton>
#include <QtTest>

#include <optional>

namespace {
// Left half red, right half blue: which way up a photo came out shows at a glance.
QImage halves(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height, Qt::red);
    // The right half takes the leftover column on odd widths: for width 5 the red part covers
    // columns 0–1 and the blue part starts at 2 with 3 columns.
    painter.fillRect(width / 2, 0, width - width / 2, height, Qt::blue);
    return image;
}

bool isRed(QRgb c)
{
    // Loose thresholds let through the colour shifts that scaling brings, while a pixel blended at
    // the red/blue border fails both checks.
    return qRed(c) > 180 && qBlue(c) < 80;
}
bool isBlue(QRgb c)
{
    return qBlue(c) > 180 && qRed(c) < 80;
}

// The picker's answer, caught.
struct Answer
{
    // Stays empty until the picker calls back, so a test can assert that no answer has come yet.
    std::optional<PhotoPicker::Result> result;
    PhotoPicker::Callback callback()
    {
        // The lambda captures this, so the Answer must outlive the pick; each test keeps it as a
        // local until after QTRY has seen the result.
        return [this](const PhotoPicker::Result& r) {
            result = r;
        };
    }
};
} // namespace

class TestPhotoPicker : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test function; a test such as the cut album selection leaves the HUD in its
    // Error state.
    void cleanup() { ProgressHud::dismiss(); }

    // Whatever way the file stores the picture, the photo comes out as it was taken.
    void photosComeOutUpright_data()
    {
        // These are the EXIF orientation codes: 1 is upright, 3 is turned 180°, 6 needs a quarter
        // turn clockwise and 8 needs a quarter turn counter-clockwise.
        QTest::addColumn<int>("orientation");
        QTest::newRow("upright") << 1;
        QTest::newRow("turned 180") << 3;
        QTest::newRow("to turn clockwise") << 6;
        QTest::newRow("to turn counter-clockwise") << 8;
    }
    void photosComeOutUpright()
    {
        QFETCH(int, orientation);
        // Stored turned the other way, so that applying the orientation gives the original back.
        const QImage original = halves(2400, 1200);
        QTransform stored;
        // For 6 and 8 the stored image is 1200×2400, so the picker must turn it back to reach the
        // 2400×1200 checked below.
        if (orientation == 3)
            stored.rotate(180);
        else if (orientation == 6)
            stored.rotate(-90);
        else if (orientation == 8)
            stored.rotate(90);
        PhotoPickerTestSource source;
        const QString path = source.imageFile(original.transformed(stored), orientation);
        // An empty path means the source could not write the file.
        QVERIFY(!path.isEmpty());

        const Photo photo = Photo::fromFile(path);
        QVERIFY(!photo.isNull());
        // size() reports the upright size, not the size stored in the file.
        QCOMPARE(photo.size(), QSize(2400, 1200));
        const QImage thumbnail = photo.thumbnail();
        // Its shorter side the thumbnail's (smoothed down from the fraction JPEG decodes directly).
        const int side = Photo::thumbnailSide();
        // A 2:1 photo whose shorter side is `side` gives a thumbnail of 2·side by side.
        QCOMPARE(thumbnail.size(), QSize(2 * side, side));
        // Samples sit an eighth of the short side in from each edge, well clear of the colour
        // border at x = side.
        QVERIFY(isRed(thumbnail.pixel(side / 8, side / 2)));
        QVERIFY(isBlue(thumbnail.pixel(2 * side - side / 8, side / 2)));
        // At a size to show: inside the bounds, in proportion, the same way up.
        const QImage shown = photo.image(QSize(800, 800));
        // 2400×1200 fitted into 800×800 at 2:1 is bounded by width, giving 800×400.
        QCOMPARE(shown.size(), QSize(800, 400));
        QVERIFY(isRed(shown.pixel(30, 200)));
        QVERIFY(isBlue(shown.pixel(770, 200)));
        const QImage full = photo.uploadImage();
        QCOMPARE(full.size(), QSize(2400, 1200));
        QVERIFY(isRed(full.pixel(50, 600)));
        QVERIFY(isBlue(full.pixel(2350, 600)));
    }

    void unreadableFilesAreLeftOut()
    {
        PhotoPickerTestSource source;
        QTemporaryDir dir;
        // A text file with a .jpg name, so the extension alone must not make it count as a photo.
        QFile text(dir.filePath("note.jpg"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a picture");
        text.close();
        const QString good = source.imageFile(halves(40, 20));
        QVERIFY(Photo::fromFile(text.fileName()).isNull());

        Photo::Loaded loaded;
        bool done = false;
        // Loading is asynchronous; the callback sets done, which QTRY_VERIFY polls while running
        // the event loop.
        Photo::loadFiles({text.fileName(), good}, nullptr, [&](const Photo::Loaded& result) {
            loaded = result;
            done = true;
        });
        QTRY_VERIFY(done);
        // The unreadable file is dropped and reported as one Unreadable problem, while the good
        // file still loads, so one bad file does not fail the batch.
        QCOMPARE(loaded.photos.size(), 1);
        QCOMPARE(loaded.photos.first().filePath(), good);
        QCOMPARE(loaded.problems, QList<Photo::Problem>{Photo::Problem::Unreadable});
    }

    void albumAnswersTheChosenPhotosInOrder()
    {
        ScreenTest t;
        PhotoPickerTestSource source;
        source.setAlbumImages({halves(30, 20), halves(50, 20), halves(70, 20)});
        Answer answer;
        PhotoPicker::pickFromAlbum(5, t.window(), answer.callback());
        // Checked straight after the call, this shows the answer is deferred and never delivered
        // synchronously.
        QVERIFY(!answer.result); // never inside the call
        QTRY_VERIFY(answer.result);
        QCOMPARE(answer.result->status, PhotoPicker::Status::Picked);
        QCOMPARE(answer.result->photos.size(), 3);
        QCOMPARE(answer.result->photos.at(0).size(), QSize(30, 20));
        QCOMPARE(answer.result->photos.at(2).size(), QSize(70, 20));
        // The picker passes its maximum on to the album source.
        QCOMPARE(source.lastAlbumMaximum(), 5);
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Hidden);
    }

    // Five images against a limit of two: the first two are kept in order, and an error message
    // names the limit.
    void albumCutsALargerSelectionAndSaysSo()
    {
        ScreenTest t;
        PhotoPickerTestSource source;
        source.setAlbumImages(
            {halves(30, 20), halves(40, 20), halves(50, 20), halves(60, 20), halves(70, 20)});
        Answer answer;
        PhotoPicker::pickFromAlbum(2, t.window(), answer.callback());
        QTRY_VERIFY(answer.result);
        QCOMPARE(answer.result->photos.size(), 2);
        QCOMPARE(answer.result->photos.at(0).size(), QSize(30, 20));
        QCOMPARE(answer.result->photos.at(1).size(), QSize(40, 20));
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Error);
        QCOMPARE(ProgressHud::text(), QStringLiteral("最多只能选择2张照片"));
    }

    void albumWithNoRoomOpensNothing()
    {
        ScreenTest t;
        PhotoPickerTestSource source;
        source.setAlbumImages({halves(30, 20)});
        Answer answer;
        // With no room left the picker answers Cancelled without opening the album at all, as
        // albumOpenCount shows.
        PhotoPicker::pickFromAlbum(0, t.window(), answer.callback());
        QTRY_VERIFY(answer.result);
        QCOMPARE(answer.result->status, PhotoPicker::Status::Cancelled);
        QVERIFY(answer.result->photos.isEmpty());
        QCOMPARE(source.albumOpenCount(), 0);
    }

    void albumThatCannotBeReachedIsUnavailable()
    {
        ScreenTest t;
        PhotoPickerTestSource source;
        source.setAlbumAvailable(false);
        Answer answer;
        PhotoPicker::pickFromAlbum(3, t.window(), answer.callback());
        QTRY_VERIFY(answer.result);
        QCOMPARE(answer.result->status, PhotoPicker::Status::Unavailable);
    }

    void answerForAScreenThatWentAwayIsDropped()
    {
        ScreenTest t;
        PhotoPickerTestSource source;
        source.setAlbumImages({halves(30, 20)});
        // Allocated on the heap so it can be deleted before the picker delivers its answer; the
        // callback tied to it must then never run.
        auto* context = new QObject;
        bool called = false;
        PhotoPicker::pickFromAlbum(1, context, [&](const PhotoPicker::Result&) { called = true; });
        delete context;
        // The one after it shows the event loop ran the first one's answer.
        Answer later;
        PhotoPicker::pickFromAlbum(1, t.window(), later.callback());
        QTRY_VERIFY(later.result);
        QVERIFY(!called);
    }

    void cameraDialogTakesAShot()
    {
        ScreenTest t;
        PhotoPickerTestSource source;
        source.setCameraFrames({halves(640, 480)});
        // With frames set on the source, the camera counts as available.
        QVERIFY(PhotoPicker::isCameraAvailable());
        Answer answer;
        PhotoPicker::takePhoto(t.window(), answer.callback());
        // Unlike the album answer, the dialog exists as soon as takePhoto returns.
        CameraDialog* dialog = CameraDialog::current();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        // A layer of the app's window, covering it wherever the window stands; never a window of its own.
        QVERIFY(!dialog->isWindow());
        QCOMPARE(dialog->window(), t.window());
        QCOMPARE(dialog->geometry(), t.window()->rect());
        // The dialog shows the source's frame at its own size.
        QCOMPARE(dialog->frame().size(), QSize(640, 480));
        QCOMPARE(dialog->shutterButton()->text(), QStringLiteral("拍照"));
        QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("取消"));
        t.shot("platform_camera_dialog");

        QTest::mouseClick(dialog->shutterButton(), Qt::LeftButton);
        QTRY_VERIFY(answer.result);
        QCOMPARE(answer.result->status, PhotoPicker::Status::Picked);
        QCOMPARE(answer.result->photos.size(), 1);
        const Photo shot = answer.result->photos.first();
        QCOMPARE(shot.size(), QSize(640, 480));
        // x = 10 lies in the red left half, so the shot came out the same way up as the frame.
        QVERIFY(isRed(shot.uploadImage().pixel(10, 240)));
        // The dialog is gone once it has answered.
        QVERIFY(!CameraDialog::current());
    }

    void cancellingTheCameraAddsNothing()
    {
        ScreenTest t;
        PhotoPickerTestSource source;
        source.setCameraFrames({halves(64, 48)});
        Answer answer;
        PhotoPicker::takePhoto(t.window(), answer.callback());
        QVERIFY(CameraDialog::current());
        QTest::mouseClick(CameraDialog::current()->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(answer.result);
        QCOMPARE(answer.result->status, PhotoPicker::Status::Cancelled);
        QVERIFY(answer.result->photos.isEmpty());
    }

    void noCameraIsUnavailable()
    {
        ScreenTest t;
        PhotoPickerTestSource source;
        source.setCameraAvailable(false);
        QVERIFY(!PhotoPicker::isCameraAvailable());
        Answer answer;
        PhotoPicker::takePhoto(t.window(), answer.callback());
        // With no camera, no dialog is opened, yet the answer still comes later rather than inside
        // the call.
        QVERIFY(!CameraDialog::current());
        QTRY_VERIFY(answer.result);
        QCOMPARE(answer.result->status, PhotoPicker::Status::Unavailable);
    }

    // The real camera module on a machine without a camera device.
    void deviceWithoutCameraIsUnavailable()
    {
        // This test cannot make a machine with a camera report none, so it skips there.
        if (CameraModule::hasCamera())
            QSKIP("this machine has a camera");
        // No test source is set up here, so the real module must have loaded; its error string is
        // printed otherwise, so a load failure is not mistaken for a missing camera.
        QVERIFY2(CameraModule::isLoaded(), qPrintable(CameraModule::errorString()));
        ScreenTest t;
        QVERIFY(!PhotoPicker::isCameraAvailable());
        Answer answer;
        PhotoPicker::takePhoto(t.window(), answer.callback());
        QVERIFY(!CameraDialog::current());
        QTRY_VERIFY(answer.result);
        QCOMPARE(answer.result->status, PhotoPicker::Status::Unavailable);
    }

    void squareCropKeepsTheSquareTheUserPicks()
    {
        ScreenTest t;
        PhotoPickerTestSource source;
        // 300 × 200: red on the left 150, blue on the right.
        source.setAlbumImages({halves(300, 200)});
        Answer answer;
        // The last argument asks for a square crop after picking.
        PhotoPicker::pickFromAlbum(9, t.window(), answer.callback(), true);
        QTRY_VERIFY(PhotoPickerCropView::current());
        PhotoPickerCropView* crop = PhotoPickerCropView::current();
        // With a crop requested, the album maximum of 9 is cut to 1.
        QCOMPARE(source.lastAlbumMaximum(), 1); // one photo to crop
        // The largest square, centred.
        QCOMPARE(crop->square(), QRect(50, 0, 200, 200));
        t.shot("platform_square_crop");

        // Dragged far to the right it stops at the edge.
        const QPoint from = crop->squareOnScreen().center();
        QTest::mousePress(crop, Qt::LeftButton, {}, from);
        QTest::mouseMove(crop, from + QPoint(300, 0));
        QTest::mouseRelease(crop, Qt::LeftButton, {}, from + QPoint(300, 0));
        // A 300-pixel drag would put x at 350; it is clamped to 300 − 200 = 100.
        QCOMPARE(crop->square(), QRect(100, 0, 200, 200));
        // x 160 to 280 lies wholly in the blue half, which starts at 150, so both edges of the
        // result must be blue.
        crop->setSquare(QRect(160, 40, 120, 120));
        QTest::mouseClick(crop->chooseButton(), Qt::LeftButton);

        QTRY_VERIFY(answer.result);
        QCOMPARE(answer.result->status, PhotoPicker::Status::Picked);
        const Photo square = answer.result->photos.value(0);
        QCOMPARE(square.size(), QSize(120, 120));
        // The photo keeps the chosen rectangle in the source image's coordinates.
        QCOMPARE(square.cropRect(), QRect(160, 40, 120, 120));
        const QImage full = square.uploadImage();
        QCOMPARE(full.size(), QSize(120, 120));
        QVERIFY(isBlue(full.pixel(5, 60)));
        QVERIFY(isBlue(full.pixel(115, 60)));
        QVERIFY(square.thumbnail().width() == square.thumbnail().height());
    }

    void cancelledCropAddsNothing()
    {
        ScreenTest t;
        PhotoPickerTestSource source;
        source.setCameraFrames({halves(64, 48)});
        Answer answer;
        PhotoPicker::takePhoto(t.window(), answer.callback(), true);
        // The shutter is pressed through the source rather than by clicking the dialog; the crop
        // view appears only after the shot.
        QVERIFY(source.pressShutter());
        QTRY_VERIFY(PhotoPickerCropView::current());
        QTest::mouseClick(PhotoPickerCropView::current()->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(answer.result);
        QCOMPARE(answer.result->status, PhotoPicker::Status::Cancelled);
    }
};

QTEST_MAIN(TestPhotoPicker)
#include "tst_photopicker.moc"
