#pragma once

#include "platform/TableView.h"

#include <QObject>
#include <QPushButton>

#include <chrono>
#include <functional>
#include <type_traits>

class QLabel;

// Footer operations for any list view. Every one replaces the list's footer view; the previous footer is
// deleted (later, so a footer button may replace its own footer from its click).
//
// Paged lists, after each page has arrived (only lists whose request carries a page number offer more):
//     setPagingFooterForPage(tableView, rowsOfThisPage, &MyScreen::moreRequest);
// Lists that never page end with an empty footer, so no row lines follow the last row:
//     setEmptyFooterView(tableView);
namespace TableViewCus {
// A page that brought this many rows or more may have a next one.
inline constexpr int pageSize = 20;
inline constexpr std::chrono::milliseconds defaultTimeOut = std::chrono::seconds(20);
inline const QString moreTitle = QStringLiteral("加载更多");

// Installs the paging footer with a button that does nothing yet, and returns the button.
QPushButton* installMoreButton(TableView* tableView, const QString& title);
} // namespace TableViewCus

// The paging footer: a band 48 high holding a white button with rounded corners and a thin grey border at
// x 50, y 8, the list's width - 100 wide and 36 high, titled `title` ("查看更多" for a null title).
// A tap calls callBackFunction on the list's delegate as it is at this call: a delegate set later is not
// called, nor a delegate that has since been deleted (when it is a QObject), nor one of another class.
template <class Delegate>
QPushButton* addMoreBtnWithTitle(TableView* tableView, const QString& title,
                                 void (Delegate::*callBackFunction)())
{
    static_assert(std::is_base_of_v<TableViewDelegate, Delegate>,
                  "the callback is a method of the list's delegate");
    QPushButton* button = TableViewCus::installMoreButton(tableView, title);
    if (!button || !callBackFunction)
        return button;
    Delegate* target = dynamic_cast<Delegate*>(tableView->delegate());
    if (!target)
        return button;
    if (QObject* context = dynamic_cast<QObject*>(target)) {
        // Bound to the delegate's lifetime: the connection goes when the delegate does.
        QObject::connect(button, &QPushButton::clicked, context,
                         [target, callBackFunction] { (target->*callBackFunction)(); });
    } else {
        QObject::connect(button, &QPushButton::clicked, button,
                         [target, callBackFunction] { (target->*callBackFunction)(); });
    }
    return button;
}

// The paging footer with a button that does nothing when tapped.
QPushButton* addMoreBtnWithTitle(TableView* tableView, const QString& title = QString());

// A footer with the title ("加载中，请稍候..." for a null title) and a spinning activity indicator, centred.
// Cancels a time-out still pending on this list. Returns the footer.
QWidget* showLoadingTipWithTitle(TableView* tableView, const QString& title = QString());

// A footer that is one line of centred grey text. Returns the label.
QLabel* showTipTextWithTitle(TableView* tableView, const QString& text);

// Cancels the time-out pending on this list, if any; with start, schedules cancelLoading() after `after`.
void startTimeOut(TableView* tableView, bool start,
                  std::chrono::milliseconds after = TableViewCus::defaultTimeOut);

// Calls the list's time-out block when one is set.
void cancelLoading(TableView* tableView);

// Keeps the block for cancelLoading(); it lives as long as the list.
void setTimeOutBlock(TableView* tableView, std::function<void()> block);

// An empty footer of zero size: no footer content, and no lines of empty rows below the last row.
void setEmptyFooterView(TableView* tableView);

// After a page of a paged list has arrived: the "加载更多" footer when the page brought a full page
// (pageSize rows or more), otherwise the empty footer, so the button goes at the last page. Returns the
// button, or nullptr when there is none.
template <class Delegate>
QPushButton* setPagingFooterForPage(TableView* tableView, qsizetype rowsInPage,
                                    void (Delegate::*moreRequest)())
{
    if (rowsInPage >= TableViewCus::pageSize)
        return addMoreBtnWithTitle(tableView, TableViewCus::moreTitle, moreRequest);
    setEmptyFooterView(tableView);
    return nullptr;
}
