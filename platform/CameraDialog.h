#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class CameraBackend;
class QPushButton;

// The camera as the pickers present it: a full-window layer over the key window with the live picture, a
// round shutter "拍照" and "取消". The shutter saves the shot as a JPEG file; `done` then gets its path (an
// empty text when the user cancelled or the shot failed) after the layer has closed. Main thread only.
// It is a panel of the window (MainWindow::closeOnEscape): Escape cancels, Tab stays on its two buttons, and
// as it closes the focus goes back to the control that had it (the add button of a photo grid). Opened by a
// key, it comes up with the focus and the ring on the shutter; else it holds the focus itself.
class CameraDialog : public QWidget
{
    Q_OBJECT
public:
    using DoneBlock = std::function<void(const QString& filePath)>;

    // Shows the layer over the key window; the shot goes to `filePath`.
    static CameraDialog* open(std::unique_ptr<CameraBackend> camera, const QString& filePath, DoneBlock done);
    // The layer shown, or nullptr.
    static CameraDialog* current();
    ~CameraDialog() override;

    void pressShutter();
    void cancel();

    QPushButton* shutterButton() const { return m_shutter; }
    QPushButton* cancelButton() const { return m_cancel; }
    // The last frame the viewfinder showed.
    QImage frame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CameraDialog(std::unique_ptr<CameraBackend> camera, const QString& filePath, DoneBlock done,
                 QWidget* parent);
    void finish(const QString& filePath);
    QRect viewfinderRect() const;

    std::unique_ptr<CameraBackend> m_camera;
    QString m_filePath;
    DoneBlock m_done;
    QImage m_frame;
    QPushButton* m_shutter = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_capturing = false;
    bool m_finished = false;
};
