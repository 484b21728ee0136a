#pragma once

#include "Common/views/PlaceholderTextView.h"
#include "Common/views/SuperViewController.h"
#include "platform/DatePanel.h"
#include "platform/TableView.h"

#include <QJsonObject>
#include <QPointer>

#include <functional>

class QPushButton;
class QiangDanDetailView;

// One request offered for grabbing: the request on top, the expected arrival time (a date panel) and a
// remark, and "我要接单". A successful grab tells the list (block) and closes the screen; a failed one keeps
// the time and the remark for another try.
class QianDanDetailViewController : public SuperViewController,
                                    public TableViewDataSource,
                                    public TableViewDelegate
{
    Q_OBJECT
public:
    explicit QianDanDetailViewController(QWidget* parent = nullptr);

    QJsonObject reportInfo() const { return m_reportInfo; }
    void setReportInfo(const QJsonObject& info) { m_reportInfo = info; }
    std::function<void()> block() const { return m_block; }
    void setBlock(std::function<void()> block) { m_block = std::move(block); }

    // "yyyy-MM-dd HH:mm"; null until a time is picked.
    QString arriveTime() const { return m_arriveTime; }
    // The remark field; nullptr until its row is built.
    PlaceholderTextView* textView() const { return m_textView; }
    // The time panel; nullptr until first opened.
    DatePanel* datePickerContentView() const { return m_datePanel; }
    QiangDanDetailView* headView() const { return m_headView; }
    QPushButton* grabButton() const { return m_grabButton; }

    // Row 0: opens the time panel.
    void selectTime();
    // Takes the panel's time and slides it away; nothing when it is not up.
    void hiddenTimePicker();
    void datePickerChange(const QDateTime& dateTime);
    // "我要接单".
    void qiangDan();

    int numberOfRowsInSection(TableView* tableView, int section) override;
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    void scrollViewDidScroll(TableView* tableView) override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void qiangDanBack(const QJsonObject& reply);

    QJsonObject m_reportInfo;
    std::function<void()> m_block;
    QString m_arriveTime;
    QPointer<PlaceholderTextView> m_textView;
    QPointer<DatePanel> m_datePanel;
    QiangDanDetailView* m_headView = nullptr;
    QPushButton* m_grabButton = nullptr;
};
