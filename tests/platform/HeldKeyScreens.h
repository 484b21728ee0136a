#pragma once

// The screens a held key is tried on, opened as a user opens them, on real screens served by the fixture
// server. Each opener returns the screen that must stay (the one under what a fresh Escape closes), or
// nullptr when the screen could not be brought up.

#include "Common/views/ImageDetailViewController.h"
#include "Common/views/PlaceholderTextView.h"
#include "app/home/ServiceCenterViewController.h"
#include "app/resident/AddHouseOwnerViewController.h"
#include "office/approvals/ApproveDetailCell.h"
#include "office/approvals/ApproveDetailViewController.h"
#include "office/approvals/ApproveListViewController.h"
#include "office/fees/PhoneListViewController.h"
#include "platform/Alert.h"
#include "platform/DatePanel.h"
#include "platform/DatePanelPicker.h"
#include "platform/NavigationController.h"
#include "platform/PhoneDialer.h"
#include "service/resident/MyRepairReportDetailViewController.h"
#include "service/resident/MyRepairReportViewController.h"
#include "service/resident/RepairReportViewController.h"
#include "tests/office/approvals/ApprovalStage.h"
#include "tests/service/ServiceFixture.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/ScreenTest.h"

#include <QImage>
#include <QPushButton>
#include <QTest>

namespace HeldKeyScreens {

inline const QString kPhonesPath = QStringLiteral("services/gettel.ashx");
inline const QString kRequestsPath = QStringLiteral("services/GetSelfServiceList.ashx");
inline const QString kRequestPath = QStringLiteral("services/GetServiceRepairDetail.ashx");
inline const QString kRepliesPath = QStringLiteral("services/GetServiceReply.ashx");

inline QJsonObject approvalRow()
{
    return {{"AuditID", 101},
            {"FLOWName", "请假申请"},
            {"AuditName", "年假三天"},
            {"AuditState", 1},
            {"CreateTime", "2026-12-10 09:12"}};
}

// An approval waiting at the node of approver 7, who may decide, after a node already approved.
inline QJsonObject approvalDetail()
{
    return ApprovalStage::awaitingDetail(QJsonArray{QJsonObject{
        {"FLOWNodeID", 21},
        {"FLOWNodeName", "部门审批"},
        {"FlowNodeUserIDs",
         QJsonArray{QJsonObject{{"UserID", "3"}, {"UserName", "孙经理"}, {"UserApprovalState", 1}}}}}});
}

// The service centre, its phone list, a call of the first number, and the one-button alert that tells no
// phone is here. Needs PhoneDialer's test mode with calls not taken.
inline Screen* openTheNoDiallerAlert(ScreenTest& t, FixtureServer& server)
{
    ModelsManager::sharedInstance()->setUserType(10);
    ModelsManager::sharedInstance()->userInfo().userId = "13800000001";
    server.setJsonReply(kPhonesPath, ApprovalStage::ok(QJsonArray{QJsonObject{
                                         {"TelName", "物业服务中心"}, {"TelNumber", "020-88880001"}}}));
    auto* centre = new ServiceCenterViewController;
    t.push(centre);
    QTest::mouseClick(qobject_cast<QPushButton*>(centre->navigationItem()->rightBarButton()), Qt::LeftButton);
    auto* phones = qobject_cast<PhoneListViewController*>(t.nav()->topViewController());
    if (!phones || !QTest::qWaitFor([phones] { return phones->tableView()->numberOfRowsInSection(0) == 1; },
                                    TestWaits::kLimitMs))
        return nullptr;
    phones->tableView()->selectRowAtIndexPath({0, 0});
    if (!t.pressAlertButton(QStringLiteral("拨打")))
        return nullptr;
    Alert* told = t.waitForAlert();
    if (!told || told->message() != PhoneDialer::noDiallerText(QStringLiteral("020-88880001")))
        return nullptr;
    return phones;
}

// The approval list, the approval's detail (three levels deep), and with `confirm` "同意" and its
// confirmation "确定同意？".
inline Screen* openTheApproval(ScreenTest& t, FixtureServer& server, bool confirm)
{
    using namespace ApprovalStage;
    signInStaff("7");
    server.setJsonReply(kListPath, ok(QJsonArray{approvalRow()}));
    server.setJsonReply(kDetailPath, ok(approvalDetail()));
    server.setJsonReply(kMessagesPath, ok(QJsonArray{}));
    server.setJsonReply(kDecidePath, ok("", "已同意"));
    auto* list = new ApproveListViewController;
    t.push(list);
    if (!QTest::qWaitFor([list] { return list->tableView()->numberOfRowsInSection(0) == 1; },
                         TestWaits::kLimitMs))
        return nullptr;
    list->tableView()->selectRowAtIndexPath({0, 0});
    auto* detail = qobject_cast<ApproveDetailViewController*>(t.nav()->topViewController());
    if (!detail || !QTest::qWaitFor([detail] { return detail->tableView()->numberOfRowsInSection(0) == 2; },
                                    TestWaits::kLimitMs))
        return nullptr;
    if (!confirm)
        return detail;
    detail->tableView()->layoutIfNeeded();
    auto* node = static_cast<ApproveDetailCell*>(detail->tableView()->cellForRowAtIndexPath({0, 1}));
    if (!node || node->agreeBtn()->isHidden())
        return nullptr;
    QTest::mouseClick(node->agreeBtn(), Qt::LeftButton);
    Alert* alert = t.waitForAlert();
    return alert && alert->message() == QStringLiteral("确定同意？") ? detail : nullptr;
}

// A co-owner's form and its "删除" asked again: "确定删除?".
inline Screen* openTheDeleteConfirmation(ScreenTest& t)
{
    ServiceFixture::signInResident();
    auto* form = new AddHouseOwnerViewController;
    form->setInfoDic(
        QJsonObject{{"OwnerID", "32"}, {"OwnerName", "王小明"}, {"OwnerCellPhone", "13800000012"}});
    t.push(form);
    auto* remove = qobject_cast<QAbstractButton*>(form->navigationItem()->rightBarButton());
    if (!remove)
        return nullptr;
    remove->click();
    Alert* alert = t.waitForAlert();
    return alert && alert->message() == QStringLiteral("确定删除?") ? form : nullptr;
}

// The resident's new repair request with a description typed and the time's wheel picker open, a wheel
// focused as after a click on it.
inline RepairReportViewController* openTheTimeWheels(ScreenTest& t, const QString& typed)
{
    ServiceFixture::signInResident();
    auto* form = new RepairReportViewController;
    form->setServiceType(1);
    t.push(form);
    QTest::mouseClick(form->textView()->viewport(), Qt::LeftButton);
    QTest::keyClicks(form->textView(), typed);
    QTest::mouseClick(form->timeButton(), Qt::LeftButton);
    DatePanel* panel = form->datePickerContentView();
    if (!panel || !panel->isShown())
        return nullptr;
    auto* wheel = panel->picker()->findChild<QWidget*>();
    if (wheel && wheel->focusPolicy() != Qt::NoFocus)
        wheel->setFocus(Qt::MouseFocusReason);
    return form;
}

// The photo viewer over a form, as from the form's photos.
inline Screen* openThePhotoViewer(ScreenTest& t)
{
    ServiceFixture::signInResident();
    auto* form = new RepairReportViewController;
    form->setServiceType(1);
    t.push(form);
    QList<QImage> photos;
    for (const QColor colour : {QColor(214, 69, 65), QColor(46, 134, 193)}) {
        QImage image(300, 400, QImage::Format_RGB32);
        image.fill(colour);
        photos << image;
    }
    auto* viewer = new ImageDetailViewController;
    viewer->setImageArray(photos);
    viewer->setNotDel(true);
    t.push(viewer);
    return t.nav()->topViewController() == viewer ? form : nullptr;
}

// 我的报修, and a request's 报修详情 opened from its row: three levels deep.
inline Screen* openARequestThreeLevelsDeep(ScreenTest& t, FixtureServer& server)
{
    ServiceFixture::signInResident();
    server.setJsonReply(kRequestsPath, ServiceFixture::ok(QJsonArray{ServiceFixture::requestRow(31, 1)}));
    server.setJsonReply(kRequestPath, ServiceFixture::ok(QJsonArray{ServiceFixture::requestRow(31, 1)}));
    server.setJsonReply(kRepliesPath, ServiceFixture::ok(QJsonArray{}));
    auto* list = new MyRepairReportViewController;
    list->setServiceType(1);
    list->setTitle(QStringLiteral("我的报修"));
    t.push(list);
    if (!QTest::qWaitFor([list] { return list->tableView()->numberOfRowsInSection(0) == 1; },
                         TestWaits::kLimitMs))
        return nullptr;
    list->tableView()->selectRowAtIndexPath({0, 0});
    NavigationController* nav = t.nav();
    const bool opened = QTest::qWaitFor(
        [nav] { return qobject_cast<MyRepairReportDetailViewController*>(nav->topViewController()); },
        TestWaits::kLimitMs);
    return opened && nav->count() == 3 ? list : nullptr;
}

} // namespace HeldKeyScreens
