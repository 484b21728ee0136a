#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

// Alerts and action sheets, shown over the key window without a nested event loop. The chosen button
// arrives at the callback by index:
// - alert: the cancel button (when given) is index 0, the other buttons follow from 1 in their order;
// - action sheet: the other buttons from 0 in their order, the cancel button (when given) last.
// Tests find what is shown with current() and answer it with pressButton().
class Alert : public QWidget
{
    Q_OBJECT
public:
    enum class Style { Alert, ActionSheet };
    using Callback = std::function<void(int buttonIndex)>;

    static Alert* showAlert(const QString& title, const QString& message, const QString& cancelButtonTitle,
                            const QStringList& otherButtonTitles, Callback clicked = {});
    static Alert* showActionSheet(const QString& title, const QString& cancelButtonTitle,
                                  const QStringList& otherButtonTitles, Callback clicked = {});

    // The top-most alert or sheet still shown, or nullptr; all of them, oldest first.
    static Alert* current();
    static QList<Alert*> shown();

    Style style() const { return m_style; }
    QString title() const { return m_title; }
    QString message() const { return m_message; }
    // Button titles in index order.
    QStringList buttonTitles() const { return m_buttonTitles; }
    int cancelButtonIndex() const { return m_cancelIndex; }

    // Presses a button as a user would: the alert closes, then the callback gets the index.
    void pressButtonAtIndex(int index);
    bool pressButton(const QString& title);

private:
    Alert(Style style, const QString& title, const QString& message, const QString& cancelButtonTitle,
          const QStringList& otherButtonTitles, Callback clicked, QWidget* parent);
    void build();

    Style m_style;
    QString m_title;
    QString m_message;
    QStringList m_buttonTitles;
    int m_cancelIndex = -1;
    Callback m_clicked;
    bool m_answered = false;
};
