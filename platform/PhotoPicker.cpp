#include "platform/PhotoPicker.h"

#include "platform/CameraBackend.h"
#include "platform/CameraDialog.h"
#include "platform/CameraModule.h"
#include "platform/MainWindow.h"
#include "platform/PhotoPickerCropView.h"
#include "platform/PhotoPickerTestSource.h"
#include "platform/PrivateFiles.h"
#include "platform/ProgressHud.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {
PhotoPickerTestSource* g_testSource = nullptr;

struct Request
{
    QPointer<QObject> context;
    bool guarded = false;
    PhotoPicker::Callback done;
    bool squareCrop = false;

    void answer(PhotoPicker::Status status, const QList<Photo>& photos = {}) const
    {
        if (guarded && !context)
            return;
        PhotoPicker::Result result;
        result.status = status;
        if (status == PhotoPicker::Status::Picked)
            result.photos = photos;
        if (done)
            done(result);
    }
    // Answers on the next turn of the event loop: never inside the asking call.
    void answerLater(PhotoPicker::Status status) const
    {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [request = *this, status] { request.answer(status); },
            Qt::QueuedConnection);
    }
};

Request makeRequest(QObject* context, PhotoPicker::Callback done, bool squareCrop)
{
    Request request;
    request.context = context;
    request.guarded = context != nullptr;
    request.done = std::move(done);
    request.squareCrop = squareCrop;
    return request;
}

// Camera shots go to a folder of this run that only the user can read (the per-user runtime folder, not the
// shared temporary one), and the folder goes when the app ends. Each shot belongs to its photo and is
// removed with it: once the form that held it is gone, uploaded or discarded.
QString newShotPath()
{
    static QTemporaryDir directory(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
                                   QStringLiteral("/kestrune-camera-XXXXXX"));
    static int count = 0;
    if (!directory.isValid())
        return {};
    return QDir(directory.path()).filePath(QStringLiteral("shot-%1.jpg").arg(++count));
}

// Reads the chosen files, tells the user about those refused, then offers the square crop when asked for.
void deliver(const Request& request, const QStringList& paths, bool ownsFiles = false)
{
    if (paths.isEmpty()) {
        request.answer(PhotoPicker::Status::Cancelled);
        return;
    }
    Photo::loadFiles(
        paths, request.context,
        [request](const Photo::Loaded& loaded) {
            if (!loaded.problems.isEmpty())
                ProgressHud::showError(Photo::messageFor(loaded.problems.first()));
            const QList<Photo>& photos = loaded.photos;
            if (photos.isEmpty()) {
                request.answer(PhotoPicker::Status::Cancelled);
                return;
            }
            if (!request.squareCrop) {
                request.answer(PhotoPicker::Status::Picked, photos);
                return;
            }
            PhotoPickerCropView::open(photos.first(), [request](const Photo& square) {
                if (square.isNull())
                    request.answer(PhotoPicker::Status::Cancelled);
                else
                    request.answer(PhotoPicker::Status::Picked, {square});
            });
        },
        ownsFiles);
}

// The folder the album opened last in this run, if any.
QString& lastAlbumFolder()
{
    static QString folder;
    return folder;
}

// Where the album opens: where the user last chose from in this run, else the user's pictures folder, else
// the home folder.
QString albumFolder()
{
    if (!lastAlbumFolder().isEmpty() && QFileInfo(lastAlbumFolder()).isDir())
        return lastAlbumFolder();
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir())
        return pictures;
    return QDir::homePath();
}

// Places a dialog of the app centred over the window, as far as the window's screen allows. Qt's own
// placement guesses a title bar of 40 points where the window system draws none, and so opens the dialog
// above the centre or against the screen's edge. The dialog's frame is taken to be as thick as the window's.
void centreOver(QWidget* dialog, const QWidget* window)
{
    if (!window)
        return;
    const QRect frame = window->frameGeometry();
    const QSize dialogFrame = dialog->size() + (frame.size() - window->size());
    QRect target(QPoint(), dialogFrame);
    target.moveCenter(frame.center());
    if (const QScreen* screen = window->screen()) {
        const QRect available = screen->availableGeometry();
        target.moveLeft(qMax(available.left(), qMin(target.left(), available.right() + 1 - target.width())));
        target.moveTop(qMax(available.top(), qMin(target.top(), available.bottom() + 1 - target.height())));
    }
    // The position of a window is that of its frame.
    dialog->move(target.topLeft());
}

void deliverSelection(const Request& request, QStringList paths, int maxCount)
{
    if (paths.size() > maxCount) {
        paths = paths.mid(0, maxCount);
        ProgressHud::showError(PhotoPicker::cutMessage(maxCount));
    }
    deliver(request, paths);
}
} // namespace

QString PhotoPicker::noCameraMessage()
{
    return QStringLiteral("摄像头不可用！");
}

QString PhotoPicker::cutMessage(int maxCount)
{
    return QStringLiteral("最多只能选择%1张照片").arg(maxCount);
}

void PhotoPicker::pickFromAlbum(int maxCount, QObject* context, Callback done, bool squareCrop)
{
    const Request request = makeRequest(context, std::move(done), squareCrop);
    if (squareCrop)
        maxCount = qMin(maxCount, 1);
    if (maxCount <= 0) {
        request.answerLater(Status::Cancelled);
        return;
    }
    if (g_testSource) {
        if (!g_testSource->isAlbumAvailable()) {
            request.answerLater(Status::Unavailable);
            return;
        }
        g_testSource->albumOpened(maxCount);
        const QStringList chosen = g_testSource->albumSelection();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [request, chosen, maxCount] { deliverSelection(request, chosen, maxCount); },
            Qt::QueuedConnection);
        return;
    }

    // Qt's dialog keeps its own settings (the folders visited, its layout) in a file of Qt's: the user's
    // alone, as the app's are.
    PrivateFiles::makeSettingsFile(QSettings(QSettings::UserScope, QStringLiteral("QtProject")));
    // Qt's own dialog, so it looks the same on every desktop; over the app window and modal to it. The album
    // only picks: no folder is made, renamed or deleted from it.
    auto* dialog = new QFileDialog(MainWindow::keyWindow(), QStringLiteral("选择照片"), albumFolder(),
                                   QStringLiteral("照片 (*.jpg *.jpeg *.png *.bmp *.gif *.webp)"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::ReadOnly);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setFileMode(maxCount == 1 ? QFileDialog::ExistingFile : QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    centreOver(dialog, MainWindow::keyWindow());
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog,
                     [dialog, request, maxCount, answered](const QStringList& files) {
                         *answered = true;
                         lastAlbumFolder() = dialog->directory().absolutePath();
                         deliverSelection(request, files, maxCount);
                     });
    QObject::connect(dialog, &QFileDialog::finished, dialog, [request, answered](int) {
        if (!*answered)
            request.answerLater(Status::Cancelled);
    });
    dialog->open();
}

bool PhotoPicker::isCameraAvailable()
{
    if (g_testSource)
        return g_testSource->isCameraAvailable();
    return CameraModule::hasCamera();
}

void PhotoPicker::takePhoto(QObject* context, Callback done, bool squareCrop)
{
    const Request request = makeRequest(context, std::move(done), squareCrop);
    std::unique_ptr<CameraBackend> camera =
        g_testSource ? g_testSource->openCamera()
                     : (CameraModule::hasCamera() ? CameraModule::openCamera() : nullptr);
    const QString shotPath = camera ? newShotPath() : QString();
    if (shotPath.isEmpty()) {
        // Said here, once for every screen that asks for the camera.
        ProgressHud::showError(noCameraMessage());
        request.answerLater(Status::Unavailable);
        return;
    }
    CameraDialog::open(std::move(camera), shotPath, [request, shotPath](const QString& filePath) {
        if (filePath.isEmpty()) {
            // A shot saved while the user cancelled is not kept.
            QFile::remove(shotPath);
            deliver(request, {});
            return;
        }
        deliver(request, {filePath}, true);
    });
}

void PhotoPicker::setTestSource(PhotoPickerTestSource* source)
{
    g_testSource = source;
}

PhotoPickerTestSource* PhotoPicker::testSource()
{
    return g_testSource;
}
