#include "Common/views/PlaceholderTextView.h"

#include "platform/Keyboard.h"
#include "platform/Label.h"

#include <QKeyEvent>
#include <QLabel>

PlaceholderTextView::PlaceholderTextView(QWidget* parent) : QPlainTextEdit(parent)
{
    setUp();
}

PlaceholderTextView::PlaceholderTextView(const QRect& frame, QWidget* parent) : QPlainTextEdit(parent)
{
    setGeometry(frame);
    setUp();
}

void PlaceholderTextView::setUp()
{
    connect(this, &QPlainTextEdit::textChanged, this, &PlaceholderTextView::DidChange);
    // A phone's text views take no tab; on a desktop Tab moves on to the next field.
    setTabChangesFocus(true);
    m_placeholderColor = QColor(170, 170, 170);

    m_placeholderLabel = new Label(this);
    m_placeholderLabel->setGeometry(5, 2, width() - 10, 30);
    // Taps on the hint reach the text.
    m_placeholderLabel->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    // A copy of the view's font marked as the label's own, so later changes of the view's font don't reach
    // it.
    QFont hintFont = m_hasPlaceholderFont ? m_placeholderFont : font();
    hintFont.setResolveMask(QFont::AllPropertiesResolved);
    m_placeholderLabel->setFont(hintFont);
    QPalette pal = m_placeholderLabel->palette();
    pal.setColor(QPalette::WindowText, m_placeholderColor);
    m_placeholderLabel->setPalette(pal);
    m_placeholderLabel->setText(m_placeholder);
    m_placeholderLabel->setHidden(!toPlainText().isEmpty());
}

void PlaceholderTextView::setPlaceholder(const QString& placeholder)
{
    m_placeholder = placeholder;
    if (placeholder.isEmpty())
        m_placeholderLabel->hide();
    else
        m_placeholderLabel->setText(placeholder);
}

void PlaceholderTextView::setPlaceholderColor(const QColor& color)
{
    m_placeholderColor = color;
    QPalette pal = m_placeholderLabel->palette();
    pal.setColor(QPalette::WindowText, color);
    m_placeholderLabel->setPalette(pal);
}

void PlaceholderTextView::setPlaceholderFont(const QFont& font)
{
    m_placeholderFont = font;
    m_hasPlaceholderFont = true;
    m_placeholderLabel->setFont(font);
}

void PlaceholderTextView::DidChange()
{
    m_placeholderLabel->setHidden(!toPlainText().isEmpty());
}

void PlaceholderTextView::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    // Views are often sized after they are made: the hint follows the width.
    m_placeholderLabel->resize(qMax(0, width() - 10), m_placeholderLabel->height());
}

void PlaceholderTextView::keyPressEvent(QKeyEvent* event)
{
    // Tab and Shift+Tab that reach the text found no other field to move to (the window moves focus along
    // its chain first): they still leave the field, and never type a tab.
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (tab && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        clearFocus();
        event->accept();
        return;
    }
    if (m_returnEndsEditing && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        insertPlainText(QStringLiteral("\n"));
        Keyboard::endEditing();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}
