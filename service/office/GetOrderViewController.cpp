/*
 * Collects a repair type, a service type and a set of workers, then sends one dispatch for the
 * request's ServiceID. viewDidLoad builds the buttons and asks for the repair types. The two type
 * buttons open action sheets whose answers land in actionSheetClicked, and the worker button
 * pushes a picker whose choice replaces m_manArray. Both ids start at -1, and submitAction sends
 * nothing until each is set, a worker is chosen and ServiceID is at least 1. Every network and
 * sheet callback holds a QPointer and does nothing once the screen is gone.
 */
#include "service/office/GetOrderViewController.h"

#include "Common/FunctionManager.h"
#include "Common/net/JsonReading.h"
#include "Common/net/NetDataManager.h"
#include "platform/Alert.h"
#include "platform/Label.h"
#include "platform/NavigationController.h"
#include "platform/Palette.h"
#include "platform/ProgressHud.h"
#include "service/codes/ServiceCodes.h"
#include "service/shared/PersonSelectViewController.h"

#include <QPushButton>

namespace {
// The three choice buttons share this look: 280 by 44 at x 20, left-aligned text on white with a
// separator-coloured border; only y differs.
QPushButton* choiceButton(QWidget* parent, int y, const QString& title)
{
    auto* button = new QPushButton(title, parent);
    button->setGeometry(20, y, 280, 44);
    button->setCursor(Qt::PointingHandCursor);
    QFont font = button->font();
    font.setPixelSize(15);
    button->setFont(font);
    button->setStyleSheet(
        Palette::sheet(QStringLiteral("QPushButton { background: white; color: @text; text-align: left;"
                                      " padding-left: 10px; border: 1px solid @separator; }")));
    return button;
}

// The sheet title comes from ServiceCodes::paymentKindChoice, and the id is stored as text under
// "typeId", which actionSheetClicked reads back through intOf.
QJsonObject serviceTypeRow(qint64 typeId)
{
    return QJsonObject{{QStringLiteral("title"), ServiceCodes::paymentKindChoice(typeId)},
                       {QStringLiteral("typeId"), QString::number(typeId)}};
}
} // namespace

GetOrderViewController::GetOrderViewController(QWidget* parent) : SuperViewController(parent) {}

void GetOrderViewController::viewDidLoad()
{
    SuperViewController::viewDidLoad();
    setTitle(QStringLiteral("接单"));
    // The service types are fixed here to ids 1 and 2; only the repair types come from the server.
    m_serviceTypeArray = QJsonArray{serviceTypeRow(1), serviceTypeRow(2)};

    // The y values 20, 74 and 128 leave 10 points between the 44-point buttons; the submit button
    // at 202 sits 30 points below the last one.
    m_repairTypeBtn = choiceButton(this, 20, QStringLiteral("维修类型：请选择"));
    m_serviceTypeBtn = choiceButton(this, 74, QStringLiteral("服务类型：请选择"));
    m_workerBtn = choiceButton(this, 128, QStringLiteral("指派人员：请选择"));
    m_submitBtn = new QPushButton(QStringLiteral("确定"), this);
    m_submitBtn->setGeometry(20, 202, 280, 44);
    m_submitBtn->setCursor(Qt::PointingHandCursor);
    QFont font = m_submitBtn->font();
    font.setPixelSize(17);
    m_submitBtn->setFont(font);
    m_submitBtn->setStyleSheet(Palette::sheet(QStringLiteral(
        "QPushButton { background: @orange; color: white; border: none; border-radius: 5px; }")));
    connect(m_repairTypeBtn, &QPushButton::clicked, this, &GetOrderViewController::selectRepairType);
    connect(m_serviceTypeBtn, &QPushButton::clicked, this, &GetOrderViewController::selectServiceType);
    connect(m_workerBtn, &QPushButton::clicked, this, &GetOrderViewController::selectPerson);
    connect(m_submitBtn, &QPushButton::clicked, this, &GetOrderViewController::submitAction);

    // Until this reply arrives m_repairTypeArray is empty, so the repair-type sheet has no type to
    // offer and actionSheetClicked rejects every index.
    NetDataManager::sharedInstance()->requestSRepairTypeWithCallBack(
        [self = QPointer(this)](const QJsonObject& reply) {
            if (self)
                self->requestTypeBack(reply);
        });
}

void GetOrderViewController::requestTypeBack(const QJsonObject& reply)
{
    if (!FunctionManager::checkReply(reply, navigationController()))
        return;
    // Data that is not an array becomes an empty list rather than an error.
    m_repairTypeArray = arrayOf(reply.value(QStringLiteral("Data"))).value_or(QJsonArray());
}

void GetOrderViewController::selectRepairType()
{
    QStringList titles;
    // Titles follow the array order, so sheet button i is row i; actionSheetClicked relies on that
    // to map the index back.
    for (const QJsonValue& row : m_repairTypeArray)
        titles << textOf(objectOf(row).value_or(QJsonObject()).value(QStringLiteral("RepairTypeName")));
    Alert::showActionSheet(QStringLiteral("维修类型"), QStringLiteral("取消"), titles,
                           [self = QPointer(this)](int index) {
                               if (self)
                                   self->actionSheetClicked(RepairTypeSheet, index);
                           });
}

void GetOrderViewController::selectServiceType()
{
    QStringList titles;
    for (const QJsonValue& row : m_serviceTypeArray)
        titles << textOf(row.toObject().value(QStringLiteral("title")));
    Alert::showActionSheet(QStringLiteral("服务类型"), QStringLiteral("取消"), titles,
                           [self = QPointer(this)](int index) {
                               if (self)
                                   self->actionSheetClicked(ServiceTypeSheet, index);
                           });
}

void GetOrderViewController::actionSheetClicked(int sheetTag, int buttonIndex)
{
    // Both sheets share this handler; the tag picks the list that the index refers to.
    const QJsonArray& rows = sheetTag == RepairTypeSheet ? m_repairTypeArray : m_serviceTypeArray;
    // The last button is "取消".
    if (buttonIndex < 0 || buttonIndex >= rows.size())
        return;
    const QJsonObject row = objectOf(rows.at(buttonIndex)).value_or(QJsonObject());
    if (sheetTag == RepairTypeSheet) {
        // The id and the button text change together, so choosing again replaces both and the
        // screen always shows the current choice.
        m_repairTypeId = intOf(row.value(QStringLiteral("RepairTypeID")));
        m_repairTypeBtn->setText(
            QStringLiteral("维修类型：%1").arg(textOf(row.value(QStringLiteral("RepairTypeName")))));
    } else {
        m_serviceTypeId = intOf(row.value(QStringLiteral("typeId")));
        m_serviceTypeBtn->setText(
            QStringLiteral("服务类型：%1").arg(textOf(row.value(QStringLiteral("title")))));
    }
}

void GetOrderViewController::selectPerson()
{
    NavigationController* nav = navigationController();
    if (!nav)
        return;
    auto* picker = new PersonSelectViewController;
    // The picker's choice replaces the whole worker list rather than adding to it; a choice that
    // is not an array clears it.
    picker->setSelectBack([self = QPointer(this)](const QJsonValue& choice) {
        if (!self)
            return;
        self->m_manArray = arrayOf(choice).value_or(QJsonArray());
        self->updatePersonShow();
    });
    nav->push(picker, true);
}

void GetOrderViewController::updatePersonShow()
{
    QStringList names;
    // Each name goes through isolated before the comma join; an empty list leaves the button with
    // just the "指派人员：" prefix.
    for (const QJsonValue& man : m_manArray)
        names << isolated(
            textOf(objectOf(man).value_or(QJsonObject()).value(QStringLiteral("RepairManName"))));
    m_workerBtn->setText(QStringLiteral("指派人员：%1").arg(names.join(QLatin1Char(','))));
}

// Workers with RepairManID 3 and 7 give "3#7". An empty array gives an empty string, which is
// never sent, because submitAction stops on an empty m_manArray.
QString GetOrderViewController::workerIdsText(const QJsonArray& workers)
{
    QStringList ids;
    for (const QJsonValue& man : workers)
        ids << QString::number(
            intOf(objectOf(man).value_or(QJsonObject()).value(QStringLiteral("RepairManID"))));
    return ids.join(QLatin1Char('#'));
}

void GetOrderViewController::submitAction()
{
    // The checks run in this order and only the first failing one is reported, so the user fixes
    // one choice at a time.
    if (m_repairTypeId == -1) {
        ProgressHud::showError(QStringLiteral("请选择维修类型"));
        return;
    }
    if (m_serviceTypeId == -1) {
        ProgressHud::showError(QStringLiteral("请选择服务类型"));
        return;
    }
    if (m_manArray.isEmpty()) {
        ProgressHud::showError(QStringLiteral("请选择维修人员"));
        return;
    }
    const qint64 serviceId = intOf(m_orderInfo.value(QStringLiteral("ServiceID")));
    // Without a request the server would be sent a dispatch of nothing.
    if (serviceId < 1) {
        ProgressHud::showError(QStringLiteral("报修单号有误，无法派单"));
        return;
    }
    ProgressHud::showBlocking(QStringLiteral("请稍候..."));
    NetDataManager::sharedInstance()->getOrderWithServiceId(
        serviceId, m_repairTypeId, m_serviceTypeId, workerIdsText(m_manArray),
        [self = QPointer(this)](const QJsonObject& reply) {
            if (self)
                self->requestBack(reply);
        });
}

void GetOrderViewController::requestBack(const QJsonObject& reply)
{
    NavigationController* nav = navigationController();
    if (!FunctionManager::checkReply(reply, nav))
        return;
    ProgressHud::showSuccess(textOf(reply.value(QStringLiteral("Result"))));
    if (!nav)
        return;
    // The staff service centre lives in the app; it is found by its class name.
    for (Screen* screen : nav->viewControllers()) {
        if (screen->inherits("WYServiceCenterViewController")) {
            nav->popTo(screen, true);
            return;
        }
    }
}
