#pragma once

#include "platform/TableView.h"

#include <functional>

// The list view of the screens. It has no behaviour of its own beyond the footer operations of
// UITableView+TableViewCus.h; the three properties below are declared for lists that want them.
class UITableViewCus : public TableView
{
    Q_OBJECT
public:
    explicit UITableViewCus(QWidget* parent = nullptr, Style style = Style::Plain);
    UITableViewCus(const QRect& frame, Style style, QWidget* parent);

    std::function<void()> timeOutBlock;
    bool isTouch = false;
    bool haveMore = false;
};
