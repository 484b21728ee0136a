#pragma once

#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;

// The reply bar at the bottom of the detail screens with a reply thread: a text field and a send button.
// The screen sets sendBlock (guarding itself with a QPointer) and places the bar, 50 points high, at the
// bottom of its view.
// - The send button calls sendBlock with the field's text, then empties the field (block or not).
// - Return calls sendBlock with a null text and keeps the typed text (the screen only ends editing).
class InputView : public QWidget
{
    Q_OBJECT
public:
    using SendBlock = std::function<void(const QString& text)>;
    static constexpr int preferredHeight = 50;

    explicit InputView(QWidget* parent = nullptr);

    QLineEdit* textField() const { return m_textField; }
    QPushButton* sendButton() const { return m_sendButton; }

    SendBlock sendBlock() const { return m_sendBlock; }
    void setSendBlock(SendBlock block) { m_sendBlock = std::move(block); }

public slots:
    void send();
    bool textFieldShouldReturn();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void layoutBar();

    QLineEdit* m_textField;
    QPushButton* m_sendButton;
    SendBlock m_sendBlock;
};
