#include "platform/CameraDialog.h"

#include "platform/CameraBackend.h"
#include "platform/FocusRing.h"
#include "platform/MainWindow.h"
#include "platform/Palette.h"
#include "platform/PrivateFiles.h"

#include <QApplication>
#include <QPainter>
#include <QPushButton>

namespace {
constexpr int kBarHeight = 96;
constexpr int kShutterSide = 66;

QPointer<CameraDialog>& shownDialog()
{
    static QPointer<CameraDialog> dialog;
    return dialog;
}
} // namespace

CameraDialog* CameraDialog::open(std::unique_ptr<CameraBackend> camera, const QString& filePath,
                                 DoneBlock done)
{
    auto* dialog = new CameraDialog(std::move(camera), filePath, std::move(done), MainWindow::keyWindow());
    shownDialog() = dialog;
    dialog->show();
    dialog->raise();
    MainWindow::closeOnEscape(dialog, [self = QPointer<CameraDialog>(dialog)] {
        if (!self || self->m_finished)
            return false;
        self->cancel();
        return true;
    });
    // Keys reach nothing under it.
    if (!FocusRing::showOnKey(dialog->m_shutter))
        dialog->setFocus(Qt::OtherFocusReason);
    return dialog;
}

CameraDialog* CameraDialog::current()
{
    CameraDialog* dialog = shownDialog();
    return dialog && !dialog->m_finished ? dialog : nullptr;
}

CameraDialog::CameraDialog(std::unique_ptr<CameraBackend> camera, const QString& filePath, DoneBlock done,
                           QWidget* parent)
    : QWidget(parent), m_camera(std::move(camera)), m_filePath(filePath), m_done(std::move(done))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The layer holds the focus so that keys stop here; it is no control to mark.
    FocusRing::setTarget(this, nullptr);
    if (parent)
        setGeometry(parent->rect());
    else
        resize(320, 568);

    m_shutter = new QPushButton(QStringLiteral("拍照"), this);
    m_shutter->setStyleSheet(
        QStringLiteral(
            "QPushButton { background: white; color: %2; border: 4px solid %3; border-radius: %1px;"
            " font-size: 13px; } QPushButton:disabled { background: %4; }")
            .arg(kShutterSide / 2)
            .arg(Palette::css(Palette::kText), Palette::css(Palette::kShutterRing),
                 Palette::css(Palette::kShutterDisabled)));
    connect(m_shutter, &QPushButton::clicked, this, &CameraDialog::pressShutter);

    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setStyleSheet(Palette::flatButton(Qt::white, Palette::kSizeButton));
    connect(m_cancel, &QPushButton::clicked, this, &CameraDialog::cancel);

    resizeEvent(nullptr);
    QPointer<CameraDialog> self(this);
    m_camera->start([self](const QImage& frame) {
        if (!self)
            return;
        self->m_frame = frame;
        self->update(self->viewfinderRect());
    });
}

CameraDialog::~CameraDialog() = default;

void CameraDialog::resizeEvent(QResizeEvent*)
{
    const int barTop = height() - kBarHeight;
    m_shutter->setGeometry((width() - kShutterSide) / 2, barTop + (kBarHeight - kShutterSide) / 2,
                           kShutterSide, kShutterSide);
    m_cancel->setGeometry(12, barTop + (kBarHeight - 44) / 2, 60, 44);
}

QRect CameraDialog::viewfinderRect() const
{
    return QRect(0, 0, width(), height() - kBarHeight);
}

void CameraDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.fillRect(QRect(0, height() - kBarHeight, width(), kBarHeight), QColor(20, 20, 20));
    if (m_frame.isNull())
        return;
    const QRect area = viewfinderRect();
    QSize size = m_frame.size().scaled(area.size(), Qt::KeepAspectRatio);
    const QRect target(area.x() + (area.width() - size.width()) / 2,
                       area.y() + (area.height() - size.height()) / 2, size.width(), size.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_frame);
}

void CameraDialog::pressShutter()
{
    if (m_capturing || m_finished)
        return;
    m_capturing = true;
    m_shutter->setEnabled(false);
    // The shot is the user's alone from its first byte: a camera writes into the file made here and keeps its
    // mode; one that saved elsewhere or anew has its file restricted once it answers.
    PrivateFiles::makeFile(m_filePath);
    QPointer<CameraDialog> self(this);
    const bool taking = m_camera->capture(m_filePath, [self](const QString& saved) {
        if (!saved.isEmpty())
            PrivateFiles::restrictFile(saved);
        if (self)
            self->finish(saved);
    });
    // Not ready yet (still starting): the shutter can be pressed again.
    if (!taking) {
        m_capturing = false;
        m_shutter->setEnabled(true);
    }
}

void CameraDialog::cancel()
{
    finish(QString());
}

void CameraDialog::finish(const QString& filePath)
{
    if (m_finished)
        return;
    m_finished = true;
    // No longer open: the focus goes back to the control that opened the camera, before the layer hides.
    MainWindow::closeOnEscape(this, {});
    if (QWidget* focus = QApplication::focusWidget(); focus && (focus == this || isAncestorOf(focus)))
        focus->clearFocus();
    hide();
    DoneBlock done = std::move(m_done);
    // The camera stops with the layer; the answer comes once it is gone.
    deleteLater();
    if (done)
        done(filePath);
}
