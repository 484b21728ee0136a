/*
 * Declares the community service list, which is both the data source and the delegate of its own
 * table. requestData and requestBack are public, so a caller can start a load or feed in a reply
 * directly.
 */
#pragma once

#include "Common/views/SuperViewController.h"
#include "platform/TableView.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

#include "platform/RefreshControl.h"

// The community services of the estate of the resident's current house ("社区服务"); a row opens the
// service's server page.
class ServiceViewController : public SuperViewController, public TableViewDataSource, public TableViewDelegate
{
    Q_OBJECT
public:
    // The bottom content inset of the service table, in pixels.
    static constexpr int kBottomInset = 55;

    explicit ServiceViewController(QWidget* parent = nullptr);

    QJsonArray servicesArray() const { return m_servicesArray; }
    RefreshControl* refreshControl() const { return m_refreshControl; }

    void requestData();
    void requestBack(const QJsonObject& reply);

    int numberOfRowsInSection(TableView* tableView, int section) override;
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QJsonArray m_servicesArray;
    // A QPointer, so the no-reply handler and requestBack see null once the control is destroyed.
    QPointer<RefreshControl> m_refreshControl;
};
