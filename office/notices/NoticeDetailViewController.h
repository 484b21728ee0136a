/*
 * Declares the native notice screen. The opener passes the notice object through setNoticeInfo,
 * and the accessors expose the scroll view and labels built in viewDidLoad. All those widget
 * pointers are nullptr until the view has loaded.
 */
#pragma once

#include "Common/views/SuperViewController.h"

#include <QJsonObject>

class QLabel;
class ScrollView;

// A notice laid out natively ("通知详情"): title, author, time and the notice's text in a scrolling page.
class NoticeDetailViewController : public SuperViewController
{
    Q_OBJECT
public:
    explicit NoticeDetailViewController(QWidget* parent = nullptr);

    QJsonObject noticeInfo() const { return m_noticeInfo; }
    void setNoticeInfo(const QJsonObject& info) { m_noticeInfo = info; }

    ScrollView* scrollView() const { return m_scrollView; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* authorLabel() const { return m_authorLabel; }
    QLabel* timeLabel() const { return m_timeLabel; }
    QLabel* contentLabel() const { return m_contentLabel; }
    QWidget* contentBgView() const { return m_contentBgView; }

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // This is the JSON object whose Title, AuthorName, CreateTime and Contents values viewDidLoad
    // puts on screen.
    QJsonObject m_noticeInfo;
    ScrollView* m_scrollView = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_authorLabel = nullptr;
    QLabel* m_timeLabel = nullptr;
    QLabel* m_contentLabel = nullptr;
    QWidget* m_contentBgView = nullptr;
};
