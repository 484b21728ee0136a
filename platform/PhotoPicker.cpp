#include "platform/PhotoPicker.h"

#include "platform/CameraBackend.h"
#include "platform/CameraDialog.h"
#include "platform/CameraModule.h"
#include "platform/MainWindow.h"
#include "platform/PhotoPickerCropView.h"
#include "platform/PhotoPickerTestSource.h"
#include "platform/ProgressHud.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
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

// Camera shots live until the app ends: the forms that hold them upload them later.
QString newShotPath()
{
    static QTemporaryDir directory(QDir::tempPath() + QStringLiteral("/kestrune-camera-XXXXXX"));
    static int count = 0;
    return QDir(directory.path()).filePath(QStringLiteral("shot-%1.jpg").arg(++count));
}

// Reads the chosen files, then offers the square crop when asked for.
void deliver(const Request& request, const QStringList& paths)
{
    if (paths.isEmpty()) {
        request.answer(PhotoPicker::Status::Cancelled);
        return;
    }
    Photo::loadFiles(paths, request.context, [request](const QList<Photo>& photos) {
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
    });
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

    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    auto* dialog = new QFileDialog(MainWindow::keyWindow(), QStringLiteral("选择照片"), pictures,
                                   QStringLiteral("照片 (*.jpg *.jpeg *.png *.bmp *.gif *.webp)"));
    dialog->setFileMode(maxCount == 1 ? QFileDialog::ExistingFile : QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog,
                     [request, maxCount, answered](const QStringList& files) {
                         *answered = true;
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
    if (!camera) {
        request.answerLater(Status::Unavailable);
        return;
    }
    CameraDialog::open(std::move(camera), newShotPath(), [request](const QString& filePath) {
        deliver(request, filePath.isEmpty() ? QStringList() : QStringList{filePath});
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
