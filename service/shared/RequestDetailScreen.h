#pragma once

#include "Common/views/SuperViewController.h"
#include "platform/TableView.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QStringList>

#include "service/shared/RequestHeadView.h"

#include <QLabel>

class InputView;

// The detail of one service request: the head view as the list's header, the reply thread ("留言") in the
// first section, from state 6 on the cost items ("费用详细") with the labour cost in a second section and
// the total under the list, and the reply bar at the bottom. At load it asks for the replies, then for the
// detail. Each detail screen gives its head view and adds what differs through the hooks.
class RequestDetailScreen : public SuperViewController, public TableViewDataSource, public TableViewDelegate
{
    Q_OBJECT
public:
    enum class Section { Replies, Costs };

    explicit RequestDetailScreen(QWidget* parent = nullptr);

    // The request: first the list row the screen was opened with, then the detail when it arrives.
    QJsonObject reportInfo() const { return m_reportInfo; }
    void setReportInfo(const QJsonObject& info) { m_reportInfo = info; }
    qint64 serviceId() const;
    qint64 serviceState() const;

    RequestHeadView* contentView() const { return m_contentView; }
    InputView* inputView() const { return m_inputView; }
    QJsonArray replysArray() const { return m_replysArray; }
    QJsonArray materialArray() const { return m_materialArray; }
    // The label of the total line under the list (nullptr before the detail arrived).
    QLabel* totalLabel() const { return m_totalLabel; }
    QList<Section> sections() const;

    void fetchDetail();
    void requestReplys();
    void sendWithText(const QString& text);

    // Row texts and heights, as the list shows them.
    static int replyRowHeight(const QJsonObject& reply, int listWidth);
    // Whether the reply's text certainly fits on one line (known without laying it out).
    static bool isOneLineReply(const QJsonObject& reply, int listWidth);
    // A height from the text's width alone, for rows below the first screen until they are laid out.
    static int estimatedReplyRowHeight(const QJsonObject& reply, int listWidth);
    // The same, of a reply's text (replyText()).
    static QString replyText(const QJsonObject& reply);
    static int textRowHeight(const QString& text, int listWidth);
    static bool isOneLineText(const QString& text, int listWidth);
    static int estimatedTextRowHeight(const QString& text, int listWidth);
    // Rows below the first screen still showing an estimated height.
    int unmeasuredReplyCount() const { return int(m_unmeasuredReplies.size()); }
    static QString labourText(const QJsonObject& info);

    // TableViewDataSource / TableViewDelegate
    int numberOfSectionsInTableView(TableView* tableView) override;
    int numberOfRowsInSection(TableView* tableView, int section) override;
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    qreal heightForHeaderInSection(TableView* tableView, int section) override;
    QWidget* viewForHeaderInSection(TableView* tableView, int section) override;
    void scrollViewWillBeginDragging(TableView* tableView) override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The head view of this kind of detail.
    virtual RequestHeadView* createHeadView() = 0;
    // Whether the screen has a reply thread and a reply bar (the finance detail has neither).
    virtual bool hasReplies() const { return true; }
    // Whether the screen asks for the detail record (the complaint details show the list row as it came).
    virtual bool fetchesDetail() const { return true; }
    // Whether the cost section and the total show for the current record.
    virtual bool showsCosts() const;
    // After the detail record has been taken and shown.
    virtual void detailDidArrive() {}
    // Called when the head view changed height, so the header can follow.
    void refreshHeader();

private:
    void detailBack(const QJsonObject& reply);
    void replysBack(const QJsonObject& reply);
    void sendBack(const QJsonObject& reply);
    void measureReplies();
    void measureRemainingReplies();
    void updateFooter();
    void followKeyboard(bool on);

    QJsonObject m_reportInfo;
    QJsonArray m_replysArray;
    // The text of each reply, as read once from m_replysArray.
    QStringList m_replyTexts;
    QJsonArray m_materialArray;
    QList<int> m_replyHeights;
    QList<int> m_unmeasuredReplies;
    QPointer<RequestHeadView> m_contentView;
    QPointer<QWidget> m_headerContainer;
    QPointer<QLabel> m_totalLabel;
    InputView* m_inputView = nullptr;
};
