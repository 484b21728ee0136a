/*
 * Resubmits a refused approval from the record set through setInfoDic before the view loads.
 * viewDidLoad reuses the add form, locks the title and type, fills in the content and the existing
 * photos, and records each server photo the user deletes. submitAction sends the restart.
 * submitBack then either finishes, or marks m_restarted, locks the content and sends the photo
 * change, which modifyImageBack finishes. Once m_restarted is set, submitAction goes straight to
 * the photo change.
 */
#include "office/approvals/ModifyApproveViewController.h"

#include "Common/FunctionManager.h"
#include "Common/net/JsonReading.h"
#include "Common/net/NetDataManager.h"
#include "office/approvals/MyApproveListViewController.h"
#include "platform/Keyboard.h"
#include "platform/NavigationController.h"
#include "platform/Palette.h"
#include "platform/ProgressHud.h"

#include <QUrl>

ModifyApproveViewController::ModifyApproveViewController(QWidget* parent) : AddApproveViewController(parent)
{
}

void ModifyApproveViewController::viewDidLoad()
{
    AddApproveViewController::viewDidLoad();
    setTitle(QStringLiteral("重新发起审批"));

    // The delete list starts empty on each load.
    m_deleteImageArray = QJsonArray();
    m_textField->setReadOnly(true);
    Palette::setTextColor(m_textField, Palette::kTextSoft);
    m_textField->setText(textOf(m_infoDic.value(QStringLiteral("AuditName"))));
    m_textView->setPlainText(textOf(m_infoDic.value(QStringLiteral("AuditDes"))));
    m_typeButton->setText(
        QStringLiteral("审批类型：%1").arg(textOf(m_infoDic.value(QStringLiteral("FLOWName")))));
    m_typeButton->setStyleSheet(m_typeButton->styleSheet() +
                                Palette::sheet(QStringLiteral(" QPushButton { color: @textSoft; }")));
    m_typeButton->setEnabled(false);
    // m_flowDic keeps only the flow name taken from the record.
    m_flowDic = QJsonObject{{QStringLiteral("FLOWName"), m_infoDic.value(QStringLiteral("FLOWName"))}};

    const QJsonArray pics = arrayOf(m_infoDic.value(QStringLiteral("PicList"))).value_or(QJsonArray());
    for (const QJsonValue& value : pics) {
        // Each photo is added with its server record as info, which is what photoDeleted reports
        // back.
        const QJsonObject pic = objectOf(value).value_or(QJsonObject());
        // A path that would leave the server gives no address: the placeholder shows.
        m_grid->addRemotePhoto(
            QUrl(FunctionManager::fullPathWithUrl(textOf(pic.value(QStringLiteral("Pic"))))), pic);
    }
    // A deletion whose info is empty is skipped, so it never adds a PicID to the change.
    connect(m_grid, &PhotoGrid::photoDeleted, this, [this](int, const QJsonObject& info) {
        if (!info.isEmpty())
            m_deleteImageArray.append(info);
    });
}

// Photos count as changed when any server photo was deleted or the grid's photos(), the list sent
// as new photos, is not empty.
bool ModifyApproveViewController::photosChanged() const
{
    return !m_deleteImageArray.isEmpty() || !m_grid->photos().isEmpty();
}

bool ModifyApproveViewController::handleFailure(const QJsonObject& reply)
{
    return FunctionManager::checkReply(reply, navigationController());
}

void ModifyApproveViewController::submitAction()
{
    Keyboard::endEditing();
    ProgressHud::showBlocking(QStringLiteral("请稍候..."));
    // Once restarted, the approval is under way again: a retry sends only what is left, the photos.
    if (m_restarted) {
        sendPhotoChange();
        return;
    }
    // The request sends the approval's AuditID with the new content. The QPointer drops a reply
    // that arrives after the screen is gone.
    NetDataManager::sharedInstance()->resetApproveWithId(intOf(m_infoDic.value(QStringLiteral("AuditID"))),
                                                         m_textView->toPlainText(),
                                                         [self = QPointer(this)](const QJsonObject& reply) {
                                                             if (self)
                                                                 self->submitBack(reply);
                                                         });
}

void ModifyApproveViewController::submitBack(const QJsonObject& reply)
{
    if (!handleFailure(reply))
        return;
    // With no photo change, the server's Result text is shown and the screen returns to the list.
    if (!photosChanged()) {
        ProgressHud::showSuccess(textOf(reply.value(QStringLiteral("Result"))));
        returnToList();
        return;
    }
    // The flag is set before the photo request, so a failed photo change leaves submitAction on
    // the photo-only path.
    m_restarted = true;
    // The restart took this content; it cannot change any more on this screen.
    m_textView->setReadOnly(true);
    sendPhotoChange();
}

void ModifyApproveViewController::sendPhotoChange()
{
    // Deleted PicIDs are joined with '#': PicIDs 12 and 15 give "12#15". With no deletions the
    // string is empty.
    QStringList ids;
    for (const QJsonValue& value : std::as_const(m_deleteImageArray))
        ids << QString::number(intOf(value.toObject().value(QStringLiteral("PicID"))));
    ProgressHud::showBlocking(QStringLiteral("请稍候..."));
    NetDataManager::sharedInstance()->modifyApproveWithId(intOf(m_infoDic.value(QStringLiteral("AuditID"))),
                                                          ids.join(QLatin1Char('#')), m_grid->photos(),
                                                          [self = QPointer(this)](const QJsonObject& reply) {
                                                              if (self)
                                                                  self->modifyImageBack(reply);
                                                          });
}

void ModifyApproveViewController::modifyImageBack(const QJsonObject& reply)
{
    if (!handleFailure(reply))
        return;
    ProgressHud::showSuccess(textOf(reply.value(QStringLiteral("Result"))));
    returnToList();
}

void ModifyApproveViewController::returnToList()
{
    NavigationController* nav = navigationController();
    // Without a navigation controller nothing happens.
    if (!nav)
        return;
    if (auto* list = nav->firstOfClass<MyApproveListViewController>())
        nav->popTo(list, true);
    else
        nav->pop(true);
}
