#pragma once

#include "Common/session/SQLiteManager.h"
#include "platform/Screen.h"

// The launch root: the bottom screen of the one navigation stack. It shows nothing of its own: on loading
// it restores the last session from the local store and at once pushes the home screen of the signed-in
// user type or the login screen. For the rest of the run it is the switch point: "goToMainVC" (sign-in
// done) and "goToLogin" (sign-out) cut the stack back to it and it pushes the right screen again, without
// animation.
class ViewController : public Screen
{
    Q_OBJECT
public:
    explicit ViewController(QWidget* parent = nullptr);
    ~ViewController() override;

    // Pushes a new home screen of the session's user type (staff for any type but 10).
    void goToMainVC();
    // Pushes a new login screen without a back button.
    void goToLoginVC();
    // The switches: back to the launch root, then the home or the login screen.
    void goToMainVC2();
    void goToLoginVC2();

protected:
    void viewDidLoad() override;

private:
    // Reads the resumed record's password and session from the keychain, then lets the held requests go
    // with the session, or shows the login screen when the keychain cannot be read.
    void restoreSecrets();
    void secretsRestored(bool resident, const SQLiteManager::RestoredSecrets& secrets);
};
