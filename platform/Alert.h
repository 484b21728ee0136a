#pragma once

#include "platform/FocusReturn.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

// Alerts and action sheets, shown over the key window without a nested event loop. The chosen button
// arrives at the callback by index:
// - alert: the cancel button (when given) is index 0, the other buttons follow from 1 in their order;
// - action sheet: the other buttons from 0 in their order, the cancel button (when given) last.
// Tests find what is shown with current() and answer it with pressButton(), or click the drawn buttons
// (QPushButtons whose text is the button's title, with any "&" doubled so that it shows as typed).
// Each one covers the key window with a dim mask that takes every click and key; of several shown at once,
// only the newest is drawn, the older ones come back as the newer ones close.
// Keys never do more than a tap on what the alert shows: Escape answers with the button titled "取消",
// wherever the screen put it (some put the action in the cancel slot); a one-button alert answers with its
// button on Escape, Enter and Space; any other alert or sheet closes on Escape without an answer (see
// setDismissHandler). Enter and Space press no button of an alert or sheet with more than one until the
// keyboard is on one: Tab and the arrow keys go from button to button in the order they are drawn, and
// stay on the alert.
class Alert : public QWidget
{
    Q_OBJECT
public:
    enum class Style { Alert, ActionSheet };
    using Callback = std::function<void(int buttonIndex)>;

    // `host`: the widget whose area the alert covers instead of the key window's (a web page's own dialogs
    // cover the page, not the bar that leaves it).
    static Alert* showAlert(const QString& title, const QString& message, const QString& cancelButtonTitle,
                            const QStringList& otherButtonTitles, Callback clicked = {},
                            QWidget* host = nullptr);
    static Alert* showActionSheet(const QString& title, const QString& cancelButtonTitle,
                                  const QStringList& otherButtonTitles, Callback clicked = {});
    // An alert with a one-line text field under its message, filled with `text` and holding the focus; the
    // callback gets the chosen button's index (as showAlert) and the field's text.
    using TextCallback = std::function<void(int buttonIndex, const QString& text)>;
    static Alert* showTextInput(const QString& title, const QString& message, const QString& text,
                                const QString& cancelButtonTitle, const QStringList& otherButtonTitles,
                                TextCallback clicked = {}, QWidget* host = nullptr);

    // The top-most alert or sheet still shown, or nullptr; all of them, oldest first.
    static Alert* current();
    static QList<Alert*> shown();

    // Deleting an alert closes it without calling back.
    ~Alert() override;

    Style style() const { return m_style; }
    QString title() const { return m_title; }
    QString message() const { return m_message; }
    // Button titles in index order.
    QStringList buttonTitles() const { return m_buttonTitles; }
    int cancelButtonIndex() const { return m_cancelIndex; }
    // The text field of showTextInput; nullptr for other alerts.
    QLineEdit* textField() const { return m_textField; }

    // The title of the button that Escape answers with, wherever it stands.
    static inline const QString cancelTitle = QStringLiteral("取消");

    // Called after the alert closed without an answer (Escape on an alert or sheet that has neither a
    // "取消" button nor a single one), for a caller that must settle what the alert asked all the same.
    // Deleting the alert calls nothing.
    void setDismissHandler(std::function<void()> dismissed) { m_dismissed = std::move(dismissed); }
    // Closes the alert without an answer, as Escape does there: the alert is gone (hidden, deleted), then
    // the dismiss handler runs; the callback is not called.
    void dismiss();

    // Presses a button as a user would: the alert closes, then the callback gets the index.
    // The alert is gone (hidden, deleted) before the callback runs. Do not call it from inside the alert's
    // own event handling: a click on a drawn button presses it on the next turn of the event loop for that
    // reason, so a test that clicks one waits for the callback (QTRY_*).
    void pressButtonAtIndex(int index);
    bool pressButton(const QString& title);

    // The drawn button of an index (nullptr when out of range).
    QPushButton* buttonAtIndex(int index) const;
    // The drawn box (alert) or the box of the other buttons (action sheet), in this widget's coordinates.
    QRect panelRect() const { return m_panelRect; }

    static constexpr int maskAlpha = 102;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Alert(Style style, const QString& title, const QString& message, const QString& cancelButtonTitle,
          const QStringList& otherButtonTitles, Callback clicked, QWidget* parent);
    void build();
    // Answers a key as described above (on the next turn of the event loop); false when the key does
    // nothing here.
    bool answerKey(const QKeyEvent* key);
    void relayout();
    QPushButton* makeButton(int index, bool bold);
    static void restack(QWidget* window);

    Style m_style;
    QString m_title;
    QString m_message;
    QStringList m_buttonTitles;
    int m_cancelIndex = -1;
    Callback m_clicked;
    TextCallback m_textClicked;
    std::function<void()> m_dismissed;
    bool m_answered = false;

    QScrollArea* m_scroll = nullptr; // title and message (alert), title and other buttons (sheet)
    QWidget* m_content = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_messageLabel = nullptr;
    QLineEdit* m_textField = nullptr;
    QList<QPushButton*> m_buttons; // in index order
    QRect m_panelRect;
    QRect m_cancelRect;
    // The control that had the focus when the alert came up: it gets it back as the alert goes.
    FocusReturn m_opener;
};
