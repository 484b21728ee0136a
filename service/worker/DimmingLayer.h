#pragma once

#include <QWidget>

class QPushButton;

// The dimmed layer that the worker's panels lie on: black at 40 % over the whole host, with a transparent
// button under the panel whose tap (tapped) dismisses it. fadeOut() fades the layer away and deletes it,
// panel included. Fades take as long as the slide-up panels (DatePanel::animationDuration()).
class DimmingLayer : public QWidget
{
    Q_OBJECT
public:
    explicit DimmingLayer(QWidget* host);

    QPushButton* dismissButton() const { return m_dismissButton; }
    void fadeOut();

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPushButton* m_dismissButton;
    bool m_fading = false;
};
