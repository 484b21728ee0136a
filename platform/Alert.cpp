#include "Alert.h"

#include "MainWindow.h"

// TODO(alerts): the drawn alert is not built yet.
namespace {
QList<QPointer<Alert>>& alerts()
{
    static QList<QPointer<Alert>> list;
    return list;
}
} // namespace

Alert::Alert(Style style, const QString& title, const QString& message, const QString& cancelButtonTitle,
             const QStringList& otherButtonTitles, Callback clicked, QWidget* parent)
    : QWidget(parent), m_style(style), m_title(title), m_message(message), m_clicked(std::move(clicked))
{
    if (style == Style::Alert) {
        if (!cancelButtonTitle.isEmpty()) {
            m_buttonTitles << cancelButtonTitle;
            m_cancelIndex = 0;
        }
        m_buttonTitles << otherButtonTitles;
    } else {
        m_buttonTitles << otherButtonTitles;
        if (!cancelButtonTitle.isEmpty()) {
            m_cancelIndex = int(m_buttonTitles.size());
            m_buttonTitles << cancelButtonTitle;
        }
    }
}

void Alert::build() {}

Alert* Alert::showAlert(const QString& title, const QString& message, const QString& cancelButtonTitle,
                        const QStringList& otherButtonTitles, Callback clicked)
{
    auto* a = new Alert(Style::Alert, title, message, cancelButtonTitle, otherButtonTitles, std::move(clicked),
                        MainWindow::keyWindow());
    alerts().append(a);
    return a;
}

Alert* Alert::showActionSheet(const QString& title, const QString& cancelButtonTitle,
                              const QStringList& otherButtonTitles, Callback clicked)
{
    auto* a = new Alert(Style::ActionSheet, title, {}, cancelButtonTitle, otherButtonTitles, std::move(clicked),
                        MainWindow::keyWindow());
    alerts().append(a);
    return a;
}

Alert* Alert::current()
{
    const QList<Alert*> list = shown();
    return list.isEmpty() ? nullptr : list.last();
}

QList<Alert*> Alert::shown()
{
    QList<Alert*> list;
    for (const auto& a : alerts()) {
        if (a && !a->m_answered)
            list << a;
    }
    return list;
}

void Alert::pressButtonAtIndex(int index)
{
    if (m_answered || index < 0 || index >= m_buttonTitles.size())
        return;
    m_answered = true;
    hide();
    deleteLater();
    if (m_clicked)
        m_clicked(index);
}

bool Alert::pressButton(const QString& title)
{
    const int index = int(m_buttonTitles.indexOf(title));
    if (index < 0)
        return false;
    pressButtonAtIndex(index);
    return true;
}
