#pragma once

#include "service/complaints/ComplainListScreen.h"

// What the two office complaint lists share: the estate's requests of a category (action 64), asked for
// again every time the list comes into view, with the busy overlay only while no rows are shown.
class ComplainOfficeList : public ComplainListScreen
{
    Q_OBJECT
public:
    explicit ComplainOfficeList(QWidget* parent = nullptr);

protected:
    void viewDidAppear(bool animated) override;
    CallbackRequest* send(qint64 type, CallbackRequest::CallBackBlock back) override;
    QString emptyTip() const override { return QStringLiteral("暂无相关数据"); }
    // The busy overlay while no rows are shown, then the rows of the current category.
    void reloadWithOverlayIfEmpty();
};
