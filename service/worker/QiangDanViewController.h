#pragma once

#include "Common/views/SuperViewController.h"
#include "platform/TableView.h"

#include <QJsonArray>

class PagedList;
class RefreshControl;

// The repair requests the server offers a worker for grabbing, a page at a time; a row opens its grab
// detail, and a grab made there brings the list back to page 1.
class QiangDanViewController : public SuperViewController, public TableViewDelegate
{
    Q_OBJECT
public:
    explicit QiangDanViewController(QWidget* parent = nullptr);

    PagedList* pagedList() const { return m_list; }
    QJsonArray dataArray() const;
    // The last page that arrived.
    qint64 page() const;
    RefreshControl* refreshControl() const;

    // Page 1 again (a pull, and after a grab).
    void reRequestData();
    // The next page ("加载更多").
    void moreRequest();

    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

protected:
    void viewDidLoad() override;

private:
    PagedList* m_list = nullptr;
};
