#pragma once

#include <QColor>
#include <QFont>
#include <QPlainTextEdit>

class QLabel;

// A multi-line text input that shows a grey hint while it is empty. The hint label sits inside the view at
// 5, 2 (the view's width − 10 wide, 30 high); it is hidden exactly when the text is not empty, checked on
// every change of the text. Tab moves the focus on and Shift+Tab back instead of typing a tab; where the
// window has no other field to go to, either key still leaves the view.
class PlaceholderTextView : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit PlaceholderTextView(QWidget* parent = nullptr);
    PlaceholderTextView(const QRect& frame, QWidget* parent);

    QString placeholder() const { return m_placeholder; }
    // A hint of one character or more becomes the label's text (whether it shows is up to the text); an
    // empty hint hides the label, which keeps its old text.
    void setPlaceholder(const QString& placeholder);

    // Light grey until a screen sets another.
    QColor placeholderColor() const { return m_placeholderColor; }
    void setPlaceholderColor(const QColor& color);

    // Until a screen sets one, the hint uses the view's own font as it was when the view was set up.
    QFont placeholderFont() const { return m_placeholderFont; }
    void setPlaceholderFont(const QFont& font);

    QLabel* PlaceholderLabel() const { return m_placeholderLabel; }

    // The forms' multi-line fields: a typed line break stays in the text and closes the keyboard.
    bool returnEndsEditing() const { return m_returnEndsEditing; }
    void setReturnEndsEditing(bool ends) { m_returnEndsEditing = ends; }

public slots:
    void DidChange();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setUp();

    QString m_placeholder;
    QColor m_placeholderColor;
    QFont m_placeholderFont;
    bool m_hasPlaceholderFont = false;
    bool m_returnEndsEditing = false;
    QLabel* m_placeholderLabel = nullptr;
};
