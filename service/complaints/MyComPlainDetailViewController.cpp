/*
 * Shows a handed-over request with its reply thread. The base screen does not fetch the detail and
 * shows no costs. The title follows the service type. The head view depends on the signed-in
 * user's type. When the opener allows it, "指派" opens the worker picker. The chosen workers' ids,
 * joined by "#", are sent with the request's id, and a successful reply pops the screen.
 */
#include "service/complaints/MyComPlainDetailViewController.h"

#include "Common/FunctionManager.h"
#include "Common/net/JsonReading.h"
#include "Common/net/NetDataManager.h"
#include "Common/session/ModelsManager.h"
#include "Common/views/TextBarButton.h"
#include "platform/NavigationController.h"
#include "platform/ProgressHud.h"
#include "service/complaints/ComplainHeadView.h"
#include "service/complaints/ComplainsContentView.h"
#include "service/shared/PersonSelectViewController.h"

#include <QStringList>

MyComPlainDetailViewController::MyComPlainDetailViewController(QWidget* parent) : RequestDetailScreen(parent)
{
}

// Any type other than 2, 3 or 4 gives an empty title, and viewDidLoad then leaves the title as it
// is.
QString MyComPlainDetailViewController::titleOfType(quint64 serviceType)
{
    switch (serviceType) {
    case 2:
        return QStringLiteral("投诉详情");
    case 3:
        return QStringLiteral("咨询详情");
    case 4:
        return QStringLiteral("详情");
    default:
        return {};
    }
}

void MyComPlainDetailViewController::viewDidLoad()
{
    const QString title = titleOfType(m_serviceType);
    if (!title.isEmpty())
        setTitle(title);
    // The bar button is set up before the base viewDidLoad runs; later changes to m_canOperate add
    // no button.
    if (m_canOperate) {
        auto* button = makeTextBarButton(QStringLiteral("指派"), 44);
        connect(button, &QPushButton::clicked, this, &MyComPlainDetailViewController::selectPerson);
        navigationItem()->setRightBarButton(button);
        m_assignButton = button;
    }
    RequestDetailScreen::viewDidLoad();
}

RequestHeadView* MyComPlainDetailViewController::createHeadView()
{
    // User type 10 gets the ComplainsContentView head; every other user type gets
    // ComplainHeadView.
    if (ModelsManager::sharedInstance()->userType() == 10)
        return new ComplainsContentView;
    return new ComplainHeadView;
}

void MyComPlainDetailViewController::selectPerson()
{
    NavigationController* nav = navigationController();
    if (!nav)
        return;
    auto* picker = new PersonSelectViewController;
    // A choice that is not an array is sent as an empty worker list.
    picker->setSelectBack([self = QPointer(this)](const QJsonValue& choice) {
        if (self)
            self->sendToUser(arrayOf(choice).value_or(QJsonArray()));
    });
    nav->push(picker, true);
}

// For example, rows with "RepairManID" 5 and 12 give "5#12", and an empty array gives an empty
// string.
QString MyComPlainDetailViewController::workerIdsText(const QJsonArray& workers)
{
    QStringList ids;
    for (const QJsonValue& worker : workers)
        ids << QString::number(
            intOf(objectOf(worker).value_or(QJsonObject()).value(QLatin1String("RepairManID"))));
    return ids.join(QLatin1Char('#'));
}

void MyComPlainDetailViewController::sendToUser(const QJsonArray& workers)
{
    // Blocking, so a second tap cannot assign twice.
    ProgressHud::showBlocking(QStringLiteral("请稍候..."));
    // The request id and the "#"-joined worker ids are sent; the reply is dropped if the screen is
    // gone.
    NetDataManager::sharedInstance()->fenPeiOtherServiceWithServiceId(
        serviceId(), workerIdsText(workers), [self = QPointer(this)](const QJsonObject& reply) {
            if (self)
                self->sendToUserBack(reply);
        });
}

void MyComPlainDetailViewController::sendToUserBack(const QJsonObject& reply)
{
    if (!FunctionManager::checkReply(reply, navigationController()))
        return;
    // After success the screen pops. When checkReply rejects the reply, the screen stays so the
    // assignment can be tried again.
    ProgressHud::showSuccess(textOf(reply.value(QLatin1String("Result"))));
    if (NavigationController* nav = navigationController())
        nav->pop(true);
}
