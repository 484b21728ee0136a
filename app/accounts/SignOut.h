#pragma once

#include <functional>

class QObject;

// Signing out, for the resident's user centre and the staff home alike: the confirmation "确认退出" and the
// sequence that follows "退出". The push channel is dropped on the server (an empty id is sent, carrying
// the session), the record is marked signed out and saved without its session token, the push marks and
// the unread counters are dropped, "退出成功" shows and "goToLogin" takes the app back to the login. The
// user type, "loginUserType" and the other lists in memory stay.
namespace SignOut {

enum class Account { Resident, Staff };

// The alert with "取消" and "退出"; `signOut` runs on "退出" unless `context` has gone by then.
void confirm(QObject* context, std::function<void()> signOut);

// The sequence. The two screens save their record at different points: the staff home before the push
// marks go, the user centre after.
void run(Account account);

} // namespace SignOut
