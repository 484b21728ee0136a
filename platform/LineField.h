#pragma once

#include <QLineEdit>

// The app's single-line text field. Qt cuts a line field's text at 32767 characters without a sign; this
// one keeps all that fills it, from the moment it is made: what a screen sets before the field is shown, what
// is typed and what is pasted. A field that needs a limit of its own sets it with setMaxLength as usual.
// Every line field of the app is made as one (the screen tests fail on any other).
class LineField : public QLineEdit
{
    Q_OBJECT
public:
    explicit LineField(QWidget* parent = nullptr);
    LineField(const QString& text, QWidget* parent = nullptr);

    // Qt's own limit, which no field of the app keeps.
    static constexpr int qtDefaultMaxLength = 32767;
};
