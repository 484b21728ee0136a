/*
 * Implements the reply bar. The constructor styles the field and the send button, connects clicked
 * to send and Return to textFieldShouldReturn, and sizes the bar to the screen width and
 * preferredHeight. layoutBar places both children, again on every resize. paintEvent draws a light
 * grey background with a darker one-pixel line along the top.
 */
#include "Common/views/InputView.h"

#include "platform/Keyboard.h"
#include "platform/LineField.h"
#include "platform/MainScreen.h"
#include "platform/Palette.h"

#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

InputView::InputView(QWidget* parent)
    : QWidget(parent), m_textField(new LineField(this)),
      m_sendButton(new QPushButton(QStringLiteral("发送"), this))
{
    setAttribute(Qt::WA_StyledBackground, true);
    m_textField->setStyleSheet(
        Palette::sheet(QStringLiteral("QLineEdit { background: white; border: 1px solid @separator;"
                                      " border-radius: 5px; padding: 0 6px; }")));
    m_sendButton->setCursor(Qt::PointingHandCursor);
    m_sendButton->setStyleSheet(
        Palette::sheet(QStringLiteral("QPushButton { background: @blueSend; color: white;"
                                      " border: none; border-radius: 5px; }"
                                      "QPushButton:pressed { background: @blueSendPressed; }")));
    connect(m_sendButton, &QPushButton::clicked, this, &InputView::send);
    connect(m_textField, &QLineEdit::returnPressed, this, &InputView::textFieldShouldReturn);
    Keyboard::setReturnKeySubmits(m_textField, m_sendButton);
    resize(MainScreen::width, preferredHeight);
    layoutBar();
}

void InputView::send()
{
    QString text = m_textField->text();
    if (text.isNull())
        text = QLatin1String(""); // an empty field sends an empty text, not the null of Return
    // The block may close the screen and free this bar; the field is cleared only if the bar still
    // exists.
    QPointer<InputView> self(this);
    if (m_sendBlock) {
        const SendBlock block = m_sendBlock; // the block may replace itself or close the screen
        block(text);
    }
    if (self)
        m_textField->clear();
}

bool InputView::textFieldShouldReturn()
{
    if (m_sendBlock) {
        const SendBlock block = m_sendBlock;
        // A null text is how the screen tells Return apart from the send button, which always
        // passes a non-null text.
        block(QString());
    }
    // The QLineEdit::returnPressed connection ignores this result.
    return true;
}

void InputView::layoutBar()
{
    const int margin = 8;
    const int buttonWidth = 60;
    const int fieldHeight = 34;
    // The field is centred vertically: at a height of 50 and a field of 34, top is 8.
    const int top = (height() - fieldHeight) / 2;
    m_sendButton->setGeometry(width() - margin - buttonWidth, top, buttonWidth, fieldHeight);
    // The field takes what is left after three margins and the button: 375 - 24 - 60 = 291. qMax
    // keeps a very narrow bar from giving a negative width.
    m_textField->setGeometry(margin, top, qMax(0, width() - 3 * margin - buttonWidth), fieldHeight);
}

void InputView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutBar();
}

void InputView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(240, 240, 240));
    // A one-pixel line along the top edge separates the bar from the content above.
    p.fillRect(QRect(0, 0, width(), 1), QColor(216, 216, 216));
}
