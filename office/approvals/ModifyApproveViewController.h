#pragma once

#include "office/approvals/AddApproveViewController.h"

#include <QJsonArray>
#include <QJsonObject>

// "重新发起审批": the applicant restarts a refused approval with a new content text, and may delete its
// photos and add new ones. The restart goes first; the photo change follows only when photos changed.
class ModifyApproveViewController : public AddApproveViewController
{
    Q_OBJECT
public:
    explicit ModifyApproveViewController(QWidget* parent = nullptr);

    QJsonObject infoDic() const { return m_infoDic; }
    void setInfoDic(const QJsonObject& info) { m_infoDic = info; }
    QJsonArray deleteImageArray() const { return m_deleteImageArray; }
    // The restart went through and only the photo change is still to be sent.
    bool restarted() const { return m_restarted; }

    void submitAction() override;
    void submitBack(const QJsonObject& reply);
    void modifyImageBack(const QJsonObject& reply);

protected:
    void viewDidLoad() override;

private:
    bool photosChanged() const;
    void sendPhotoChange();
    // Back to "我的审批" when it is on the stack, past the detail; else one screen back.
    void returnToList();
    // False (after the login screen or the failure message) unless the reply succeeded.
    bool handleFailure(const QJsonObject& reply);

    QJsonObject m_infoDic;
    QJsonArray m_deleteImageArray;
    bool m_restarted = false;
};
