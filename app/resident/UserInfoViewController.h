#pragma once

#include <optional>

#include "Common/session/UserInfo.h"
#include "Common/views/SuperViewController.h"
#include "platform/Photo.h"
#include "platform/TableView.h"

#include <QJsonObject>

class QLineEdit;
class QPushButton;
class TableViewCell;

// The resident's profile ("个人信息"): photo, sex, age, job, income, interest fields and QQ number; the name
// is shown only. The screen edits a copy of the session's record: "保存修改" sends the profile, then a new
// photo when one was picked, under one blocking overlay; only what the server accepted reaches the session
// and the local store.
class UserInfoViewController : public SuperViewController,
                               public TableViewDataSource,
                               public TableViewDelegate
{
    Q_OBJECT
public:
    explicit UserInfoViewController(QWidget* parent = nullptr);

    // The edit copy.
    const UserInfo& userInfo() const { return m_userInfo; }
    void setUserInfo(const UserInfo& info) { m_userInfo = info; }

    QPushButton* photoView() const { return m_photoView; }
    QLineEdit* nameField() const { return m_nameField; }
    QPushButton* sexBtn() const { return m_sexBtn; }
    QLineEdit* ageField() const { return m_ageField; }
    QLineEdit* jobField() const { return m_jobField; }
    QLineEdit* salaryField() const { return m_salaryField; }
    QPushButton* insterestBtn() const { return m_insterestBtn; }
    QLineEdit* qqField() const { return m_qqField; }
    QPushButton* saveButton() const { return m_saveButton; }
    // A new photo was picked and is not uploaded yet.
    bool isChangePhoto() const { return m_isChangePhoto; }
    Photo pickedPhoto() const { return m_pickedPhoto; }

    // A number typed in a field, read by its leading digits ("12abc" is 12, "" is 0, "-3" is -3); nothing
    // when those digits do not fit in 64 bits (never a cut or wrapped value).
    static std::optional<qint64> leadingNumber(const QString& text);

    void modifyPhoto();
    // The picked (square) photo: shown at once, sent with the next save.
    void imagePickerDidFinish(const Photo& photo);
    void selectSex();
    void selectInterest();
    void updateInsterest();
    void saveAction();
    void modifyInfoBack(const QJsonObject& reply);
    void uploadImageBack(const QJsonObject& reply);

    int numberOfSectionsInTableView(TableView* tableView) override;
    int numberOfRowsInSection(TableView* tableView, int section) override;
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    QWidget* viewForHeaderInSection(TableView* tableView, int section) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    void scrollViewDidScroll(TableView* tableView) override;

public slots:
    void back() override;

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildCells();
    void pickPhoto(bool fromCamera);
    TableViewCell* makeCell(int section, int row, const QString& title);
    QLineEdit* makeField(TableViewCell* cell, const QString& text, bool numbers);

    UserInfo m_userInfo;
    QList<TableViewCell*> m_cells; // photo row, then name to QQ
    QPushButton* m_photoView = nullptr;
    QLineEdit* m_nameField = nullptr;
    QPushButton* m_sexBtn = nullptr;
    QLineEdit* m_ageField = nullptr;
    QLineEdit* m_jobField = nullptr;
    QLineEdit* m_salaryField = nullptr;
    QPushButton* m_insterestBtn = nullptr;
    QLineEdit* m_qqField = nullptr;
    QPushButton* m_saveButton = nullptr;
    bool m_isChangePhoto = false;
    Photo m_pickedPhoto;
};
