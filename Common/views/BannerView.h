#pragma once

#include "platform/ScrollView.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

class BannerSelectDelegate;
class QLabel;
class QTimer;

// The advertisement carousel: one image per advertisement dictionary, paged from left to right. With
// auto-run on it turns the page by itself (a tick each second, a turn every third tick); a drag holds the
// next turn back, and a tap reports the advertisement to the delegate. It draws no page indicator and no
// caption. The images are the server paths under `imageKey`, with "defaultImg" until they arrive.
class BannerView : public QWidget, private ScrollViewDelegate
{
    Q_OBJECT
public:
    explicit BannerView(const QRect& frame, QWidget* parent = nullptr);
    ~BannerView() override;

    // A value that is not a list changes nothing; a list replaces the pages. The title key is not used.
    void updateWithArray(const QJsonValue& array, const QString& imageKey, const QString& titleKey);

    // On: a repeating tick (1 second) unless one already runs. Off: the tick stops.
    void autoRun(bool on);
    bool isAutoRunning() const;

    // One tick of the timer. (It hides QWidget::update; the carousel repaints through QWidget::update().)
    void update();

    void setDelegate(BannerSelectDelegate* delegate);
    BannerSelectDelegate* delegate() const;

    float duration() const { return m_duration; }
    void setDuration(float duration) { m_duration = duration; }

    QJsonArray dataArray() const { return m_dataArray; }
    QString imageKey() const { return m_imageKey; }

    int pageIndex() const { return m_pageIndex; }
    int tickCounter() const { return m_counter; }

    // Milliseconds between ticks (tests shorten it).
    int tickInterval() const { return m_tickInterval; }
    void setTickInterval(int ms);

    ScrollView* scrollView() const { return m_scrollView; }
    // The image view of a page that is built (the pages near the one shown), else nullptr.
    QLabel* imageViewForPage(int index) const;

    // As a tap on the page of that index.
    void selectPage(int index);

    // What every host opens for a tapped advertisement: its "ADLink" when that is an http or https address;
    // an empty or other link opens nothing (an invalid address).
    static QUrl adLinkToOpen(const QJsonObject& advertisement);

private:
    void scrollViewDidScroll(ScrollView* scrollView) override;
    void scrollViewWillBeginDragging(ScrollView* scrollView) override;
    void scrollViewDidEndDragging(ScrollView* scrollView) override;
    void reloadPages();
    void buildVisiblePages();
    QLabel* makePage(int index);

    ScrollView* m_scrollView;
    QJsonArray m_dataArray;
    QString m_imageKey;
    BannerSelectDelegate* m_delegate = nullptr;
    // A delegate that is a QObject is watched, so one that has gone is not called.
    QPointer<QObject> m_delegateObject;
    bool m_delegateIsObject = false;
    float m_duration = 3.5f;
    int m_counter = 0;
    int m_pageIndex = 0;
    QPointer<QTimer> m_timer;
    int m_tickInterval = 1000;
    QHash<int, QLabel*> m_pages;
};
