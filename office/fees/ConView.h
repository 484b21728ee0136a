#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QPushButton>

// The search bar of the fee records: a start month, an end month and the search button. A month button
// counts as chosen once it carries a month (its tag is then 1).
class ConView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int viewHeight = 48;

    explicit ConView(QWidget* parent = nullptr);

    QPushButton* beginBtn() const { return m_beginBtn; }
    QPushButton* endBtn() const { return m_endBtn; }
    QPushButton* searchBtn() const { return m_searchBtn; }
    QPushButton* currentBtn() const { return m_currentBtn; }
    void setCurrentBtn(QPushButton* button) { m_currentBtn = button; }
    QString monthTime() const { return m_monthTime; }

    // Writes the month into the current month button and marks it chosen.
    void setMonth(const QString& month);
    // Puts `button` back as it was: showing `month` and chosen, or with no month (its placeholder).
    void restoreMonth(QPushButton* button, const QString& month);
    static bool isChosen(const QPushButton* button);

    void initView();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPushButton* m_beginBtn;
    QPushButton* m_endBtn;
    QPushButton* m_searchBtn;
    QPointer<QPushButton> m_currentBtn;
    QString m_monthTime;
};
