#pragma once

#include "platform/FocusReturn.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

// The drawn progress overlay: a rounded dark box in the middle of its window with a spinner or a small
// icon above the text. It covers the whole window; a blocking overlay also dims it and takes every click
// and key, any other form is transparent to input so the screen below stays usable.
class ProgressHudView : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { Spinner, Success, Error };

    explicit ProgressHudView(QWidget* window);

    void present(Kind kind, const QString& text, bool blocking);
    void setText(const QString& text);
    void dismiss();

    Kind kind() const { return m_kind; }
    QString text() const { return m_text; }
    bool isBlocking() const { return m_blocking; }
    // Where the box is drawn, in this widget's coordinates.
    QRect boxRect() const { return m_box; }

    static constexpr int maxBoxWidth = 240;
    static constexpr int maskAlpha = 128;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void relayout();
    void setBlocking(bool blocking);
    void restoreFocus();
    void paintSpinner(QPainter& p, const QRectF& r) const;
    void paintIcon(QPainter& p, const QRectF& r) const;

    Kind m_kind = Kind::Spinner;
    QString m_text;
    QString m_shownText; // m_text as drawn (isolated), made with the layout
    bool m_cut = false;  // whether m_shownText holds only the start of m_text
    bool m_blocking = false;
    QRect m_box;
    QRectF m_iconRect;
    QRectF m_textRect;
    int m_phase = 0;
    QTimer m_spin;
    // While blocking: the control that had the focus before, which gets it back.
    FocusReturn m_opener;
};
