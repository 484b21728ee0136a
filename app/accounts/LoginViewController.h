#pragma once

#include "Common/views/SuperViewController.h"

#include <QJsonObject>

#include <functional>

class QAbstractButton;
class QLineEdit;
class QPushButton;

// The sign-in screen of both user types. The user picks resident or staff, types the mobile number and the
// password and signs in; a successful reply becomes the whole signed-in session (the account record, the
// resident's houses or the staff member's granted modules, the session string, the last user type), kept
// in the local store. The screen then leads on to the one choice a new session needs (the resident's
// current house when there are several, the staff member's estate) and ends the sign-in by posting
// "goToMainVC", on which the launch root shows the home screen.
//
// The remember switch decides only whether the password is filled in on the next visit; the password
// itself always goes to the credential store with the record.
class LoginViewController : public SuperViewController
{
    Q_OBJECT
public:
    static constexpr quint64 kResident = 10;
    static constexpr quint64 kStaff = 2;

    explicit LoginViewController(QWidget* parent = nullptr);
    ~LoginViewController() override;

    // No back button (the launch root's login screen).
    bool hiddenBackBtn() const { return m_hiddenBackBtn; }
    void setHiddenBackBtn(bool hidden);
    // Kept for the launch root; a sign-in always ends by posting "goToMainVC" instead.
    std::function<void()> successBlock() const { return m_successBlock; }
    void setSuccessBlock(std::function<void()> block) { m_successBlock = std::move(block); }

    // The chosen user type: 10 resident, 2 staff.
    quint64 loginUserType() const { return m_loginUserType; }

    // The form (valid once the view is loaded).
    QLineEdit* phoneField() const { return m_phoneField; }
    QLineEdit* passField() const { return m_passField; }
    QPushButton* rememberPassBtn() const { return m_rememberPassBtn; }
    QPushButton* buttonOwner() const { return m_buttonOwner; }
    QPushButton* buttonAdmin() const { return m_buttonAdmin; }
    QPushButton* loginBtn() const { return m_loginBtn; }
    QPushButton* registeBtn() const { return m_registeBtn; }
    QPushButton* forgotPassBtn() const { return m_forgotPassBtn; }

    // The selected state of the switch and the type buttons.
    static bool isSelected(const QAbstractButton* button);

    // Told when the keychain would not keep a sign-in's session: the sign-in goes on for this run.
    static inline const QString kSessionNotKeptMessage =
        QStringLiteral("无法保存登录信息，下次打开需重新登录");
    // Reads the session just saved for `table` back from the keychain; tells the user when it was not kept.
    static void tellIfSessionNotKept(const QString& table, const QString& session);

public slots:
    void loginAction();
    void loginBack(const QJsonObject& reply);
    void selectUserType(QAbstractButton* sender);
    void savePassword();
    void registeAction();
    void forgotPass();
    // Return on a field: from the number to the password, from the password the keyboard closes.
    bool textFieldShouldReturn(QLineEdit* textField);

protected:
    void viewDidLoad() override;
    void mousePressEvent(QMouseEvent* event) override;
    // A touch that ends on the screen itself closes the keyboard.
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void buildForm();
    void prefillFromSession();
    void applyHiddenBackBtn();
    void closeKeyboard();
    // The remembered password of the session's user type.
    QString rememberedPassword() const;
    void residentBuild(const QJsonObject& reply, const QJsonObject& data);
    void staffBuild(const QJsonObject& reply, const QJsonObject& data);
    static void setSelected(QAbstractButton* button, bool selected);

    bool m_hiddenBackBtn = false;
    std::function<void()> m_successBlock;
    quint64 m_loginUserType = kResident;

    QLineEdit* m_phoneField = nullptr;
    QLineEdit* m_passField = nullptr;
    QPushButton* m_rememberPassBtn = nullptr;
    QPushButton* m_buttonOwner = nullptr;
    QPushButton* m_buttonAdmin = nullptr;
    QPushButton* m_loginBtn = nullptr;
    QPushButton* m_registeBtn = nullptr;
    QPushButton* m_forgotPassBtn = nullptr;
};
