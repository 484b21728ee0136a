#pragma once

// What a request detail (its head with the request's content, the 留言 section with its messages, the reply
// bar) keeps whatever its texts: checked on a detail that has loaded, with a long text in it or not.

#include "Common/views/InputView.h"
#include "platform/FocusChain.h"
#include "platform/MainWindow.h"
#include "platform/TableView.h"
#include "platform/TableViewCell.h"
#include "service/shared/RequestDetailScreen.h"
#include "tests/support/ScreenTest.h"
#include "tests/support/TabWalk.h"

#include <QLabel>
#include <QLineEdit>
#include <QtTest>

namespace DetailLayoutCheck {

// The head's content wraps within the head, no taller than a detail shows of a text; the 留言 section and
// each message follow below the head as the list scrolls, each message's labels within its row and the row
// no taller than its text; the reply bar shows. Then Tab walks the detail from the top: the kinds of its
// stops, for comparing with the same detail under other texts (empty on a fault, which fails the test).
inline QStringList check(ScreenTest& t, RequestDetailScreen* screen)
{
    TableView* table = screen->tableView();
    const QLabel* content = screen->contentView()->contentLabel();
    if (!content)
        return {};
    const int lineSpacing = content->fontMetrics().lineSpacing();
    [&] {
        QVERIFY2(content->height() >= lineSpacing && content->height() <= 1000,
                 qPrintable(QString::number(content->height())));
        QVERIFY(screen->contentView()->rect().contains(content->geometry()));
        QVERIFY(table->rectForHeaderInSection(0).top() >= table->tableHeaderView()->height());
        for (int message = 0; message < table->numberOfRowsInSection(0); ++message) {
            table->scrollToRowAtIndexPath({0, message});
            table->layoutIfNeeded();
            TableViewCell* cell = table->cellForRowAtIndexPath({0, message});
            QVERIFY(cell);
            QVERIFY(!FocusChain::shownRect(cell).isEmpty());
            int bottom = 0;
            for (const QLabel* label : cell->contentView()->findChildren<QLabel*>()) {
                QVERIFY2(cell->rect().contains(label->geometry()),
                         qPrintable(QStringLiteral("message %1: a label at %2 of %3 in a row of %4")
                                        .arg(message)
                                        .arg(label->y())
                                        .arg(label->height())
                                        .arg(cell->height())));
                bottom = qMax(bottom, label->geometry().bottom());
            }
            QVERIFY2(cell->height() - bottom <= 3 * lineSpacing,
                     qPrintable(QStringLiteral("message %1: a row of %2 for labels down to %3")
                                    .arg(message)
                                    .arg(cell->height())
                                    .arg(bottom)));
        }
        QVERIFY(!FocusChain::shownRect(screen->inputView()->textField()).isEmpty());
    }();
    if (QTest::currentTestFailed())
        return {};
    table->scrollToTop();
    t.window()->activateWindow();
    if (!QTest::qWaitFor([&] { return QApplication::activeWindow() == t.window(); }, TestWaits::kLimitMs)) {
        QTest::qFail("the window takes no focus", __FILE__, __LINE__);
        return {};
    }
    const TabWalk::Result walk = TabWalk::walk(t.window());
    if (!walk.faults.isEmpty()) {
        QTest::qFail(qPrintable(walk.faults.join(QLatin1Char('\n'))), __FILE__, __LINE__);
        return {};
    }
    return TabWalk::kinds(walk);
}

} // namespace DetailLayoutCheck
