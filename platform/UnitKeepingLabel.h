#pragma once

#include "platform/Label.h"

// A label that, when it wraps its words, never breaks a line between a number and the unit written right
// after it
// ("51.0元" stays whole), as Chinese text may otherwise break between any two characters. text() stays as
// set; only the drawing differs. For rows of a fixed height, whose labels are not measured.
class UnitKeepingLabel : public Label
{
    Q_OBJECT
public:
    explicit UnitKeepingLabel(QWidget* parent = nullptr);

    // The text as laid out: a word joiner (U+2060, drawn as nothing) between each number and its unit.
    static QString joinedText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
};
