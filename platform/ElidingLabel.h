#pragma once

#include "platform/Label.h"

// A one-line label that, as a phone's labels do, ends a text too long for its width with "…" instead of
// cutting it at the edge. text() stays the whole text; a label that wraps or shows a picture draws as any.
// As every Label, it lays out only the part of a long text that it can show; that part, cut, ends with "…".
class ElidingLabel : public Label
{
    Q_OBJECT
public:
    explicit ElidingLabel(QWidget* parent = nullptr);
    explicit ElidingLabel(const QString& text, QWidget* parent = nullptr);

    // The text as drawn at the current size.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
