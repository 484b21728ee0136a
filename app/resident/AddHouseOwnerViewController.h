#pragma once

#include "Common/views/SuperViewController.h"

#include <QJsonObject>
#include <optional>

class QLineEdit;
class QPushButton;

// The co-owner form: adds a co-owner ("添加房主") or, given a row of the list, renames or removes one
// ("修改房主"; the mobile number cannot change). A success pops the form back to the list, which fetches
// the co-owners again.
class AddHouseOwnerViewController : public SuperViewController
{
    Q_OBJECT
public:
    explicit AddHouseOwnerViewController(QWidget* parent = nullptr);

    // The co-owner being changed; absent when adding. Set before the push.
    std::optional<QJsonObject> infoDic() const { return m_infoDic; }
    void setInfoDic(const QJsonObject& info) { m_infoDic = info; }

    QLineEdit* nameLabel() const { return m_nameLabel; }
    QLineEdit* phoneLabel() const { return m_phoneLabel; }
    QPushButton* submitBtn() const { return m_submitBtn; }
    QPushButton* deleteButton() const { return m_deleteButton; }

    void addAction();
    void sureAction();
    void deleteAction();
    void addBack(const QJsonObject& reply);
    void deleteBack(const QJsonObject& reply);

protected:
    void viewDidLoad() override;

private:
    void replyBack(const QJsonObject& reply);

    std::optional<QJsonObject> m_infoDic;
    QLineEdit* m_nameLabel = nullptr;
    QLineEdit* m_phoneLabel = nullptr;
    QPushButton* m_submitBtn = nullptr;
    QPushButton* m_deleteButton = nullptr;
};
