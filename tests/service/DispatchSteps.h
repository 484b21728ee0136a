#pragma once

#include "platform/Screen.h"
#include "service/office/GetOrderViewController.h"
#include "service/shared/PersonCell.h"
#include "service/shared/PersonSelectViewController.h"
#include "tests/support/ScreenTest.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

// The steps of the dispatch form (接单) that the roads through it share.
namespace DispatchSteps {

// On `form`, as the sample server's data offers them: 水电维修, 有偿维修, and the first group of workers
// (水电组: 钱师傅 and 孙师傅) picked on the workers' screen, then back on the form. A failure fails the
// calling test (check QTest::currentTestFailed()).
inline void fill(ScreenTest& t, GetOrderViewController* form)
{
    QTRY_VERIFY(!form->repairTypeArray().isEmpty());
    QTest::mouseClick(form->repairTypeBtn(), Qt::LeftButton);
    QVERIFY(t.pressAlertButton("水电维修"));
    QTest::mouseClick(form->serviceTypeBtn(), Qt::LeftButton);
    QVERIFY(t.pressAlertButton("有偿维修"));
    QTest::mouseClick(form->workerBtn(), Qt::LeftButton);
    auto* groups = qobject_cast<PersonSelectViewController*>(t.nav()->topViewController());
    QVERIFY(groups);
    QTRY_VERIFY(groups->personArray().size() >= 2);
    groups->tableView()->layoutIfNeeded();
    auto* cell = static_cast<PersonCell*>(groups->tableView()->cellForRowAtIndexPath({0, 0}));
    QCOMPARE(cell->textLabel()->text(), QString("水电组"));
    QTest::mouseClick(cell->checkButton(), Qt::LeftButton);
    QTest::mouseClick(qobject_cast<QPushButton*>(groups->navigationItem()->rightBarButton()), Qt::LeftButton);
    QTRY_COMPARE(t.nav()->topViewController(), form);
}

} // namespace DispatchSteps
