#pragma once

#include <QPushButton>

class Label;

// An option of a question: a flat button whose text (its letter and the option's text) wraps within its
// width, a word too wide for a line broken anywhere, as the app's labels draw it. The button takes every tap
// and the focus; text() is the whole text.
class QuestionOptionButton : public QPushButton
{
    Q_OBJECT
public:
    QuestionOptionButton(const QString& text, QWidget* parent = nullptr);

    // The room above and below the text.
    static constexpr int kPadding = 6;
    // The font of the text.
    static QFont textFont();
    // The height of an option showing `text` in a button `width` wide: one line's button (30) for a text
    // that fits on a line; a longer one as tall as its wrapped lines, up to `most`.
    static int heightFor(const QString& text, int width, int most);

    // The label that draws the text.
    Label* textLabel() const { return m_label; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Label* m_label;
};
