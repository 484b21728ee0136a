#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

class QWidget;

// Watches one window for outside text read as markup: a label whose text format is not plain (unless it
// shows the app's own markup through Label::setMarkup) or a tooltip that would be read as markup (unless set
// through setPlainToolTip). Labels are looked at when shown and painted, and all of them on check().
class PlainTextCheck : public QObject
{
public:
    explicit PlainTextCheck(QWidget* window);
    ~PlainTextCheck() override;

    // Looks at every label and tooltip of the window now, and returns what was found since the last call.
    QStringList check();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void look(const QWidget* widget);

    QPointer<QWidget> m_window;
    QStringList m_faults;
};
