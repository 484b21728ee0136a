#pragma once

#include "app/home/ServiceCenterViewController.h"

// The property office's service centre: the same four rows and dots as the resident's, titled for the
// office, each opening the office's list of that kind of request.
class WYServiceCenterViewController : public ServiceCenterViewController
{
    Q_OBJECT
public:
    explicit WYServiceCenterViewController(QWidget* parent = nullptr);

    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

protected:
    void viewDidLoad() override;
};
