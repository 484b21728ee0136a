/*
 * Sets up one test program and each test's signed-in user, then builds the server's JSON shapes
 * and reads a shown reply thread back as text. `setUpProgram` is meant to run once per program,
 * `signInResident` or `signInStaff` at the start of each test, and `finish` after each test. The
 * JSON builders give every test the same envelope (`isSuccess`, `Result`, `Data`) and the same row
 * keys, so a test only states what it changes. `replyTexts` turns a detail's first table section
 * into one comparable string.
 */
#pragma once

// The common ground of the service-request screen tests: a signed-in resident or staff member, the
// overlay and animations made instant, and request rows as the server sends them.

#include "Common/FunctionManager.h"
#include "Common/net/NetDataManager.h"
#include "Common/session/ModelsManager.h"
#include "Common/views/KeyBoardAutoManager.h"
#include "platform/DatePanel.h"
#include "platform/Keyboard.h"
#include "platform/PhoneDialer.h"
#include "platform/ProgressHud.h"
#include "platform/TableView.h"
#include "platform/TableViewCell.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QTest>

namespace ServiceFixture {

// Keeps the progress overlay's messages up for 60000 ms, so a test can still read
// `ProgressHud::text()` after a reply. Zeroes the keyboard, keyboard-manager and date-panel
// animations, so layouts settle at once. Puts the phone dialer in test mode.
inline void setUpProgram()
{
    ProgressHud::setMessageDuration(60000);
    KeyBoardAutoManager::keyboardManager()->setMoveDuration(0);
    Keyboard::setAnimationDuration(0);
    DatePanel::setAnimationDuration(0);
    PhoneDialer::setTestMode(true);
}

inline void signInResident()
{
    // Drops the shared models first, so nothing of an earlier test's user or houses is left in the
    // new instance.
    ModelsManager::destroyInstance();
    ModelsManager* models = ModelsManager::sharedInstance();
    UserInfo user;
    user.userId = QStringLiteral("13800000001");
    user.name = QStringLiteral("王建国");
    user.phone = QStringLiteral("13800000001");
    user.session = QStringLiteral("S-res");
    // The user type 10 is set both on the user and, below, on the models manager.
    user.userType = 10;
    user.currentHouseId = 1200;
    user.currentCourtId = 7;
    models->setUserInfo(user);
    HouseInfo house;
    house.userId = user.userId;
    house.houseId = 1200;
    house.courtId = 7;
    house.courtName = QStringLiteral("翠湖花园");
    house.floorName = QStringLiteral("3号楼");
    house.unitName = QStringLiteral("1单元");
    // One house whose `houseId` and `courtId` match the user's current house and court.
    models->setHousesArrayFromStore({house});
    models->setUserType(10);
}

inline void signInStaff()
{
    // As for the resident, the models start fresh; a staff member gets a worker record, type 2 and
    // no houses.
    ModelsManager::destroyInstance();
    ModelsManager* models = ModelsManager::sharedInstance();
    WorkerInfo worker;
    worker.workerId = QStringLiteral("13900000001");
    worker.name = QStringLiteral("赵师傅");
    worker.session = QStringLiteral("S-staff");
    worker.userType = 2;
    worker.courtId = 7;
    models->setWorkerInfo(worker);
    models->setUserType(2);
}

// After every test; false when requests were still open after the wait.
inline bool finish()
{
    // Waits at most `TestWaits::kLimitMs` for both the running and the waiting request counts to
    // reach zero.
    const bool ended = QTest::qWaitFor(
        [] {
            return NetDataManager::sharedInstance()->runningCount() == 0 &&
                   NetDataManager::sharedInstance()->waitingCount() == 0;
        },
        TestWaits::kLimitMs);
    // The teardown below runs even when the wait timed out; only the return value reports it.
    KeyBoardAutoManager::keyboardManager()->stopListen();
    Keyboard::endEditing();
    ProgressHud::dismiss();
    // Deletes objects queued with `deleteLater` now, so none of them outlives the test that made
    // it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ended;
}

// A success envelope: `isSuccess` 1, the message in `Result`, and `Data` defaulting to an empty
// array.
inline QJsonObject ok(const QJsonValue& data = QJsonArray(), const QString& result = QStringLiteral("成功"))
{
    return QJsonObject{{"isSuccess", 1}, {"Result", result}, {"Data", data}};
}

inline QJsonObject refused(const QString& result = QStringLiteral("操作失败"))
{
    // A refusal carries an empty text as `Data`, not an array.
    return QJsonObject{{"isSuccess", 0}, {"Result", result}, {"Data", ""}};
}

// A request row in `state` with the keys every list row carries.
inline QJsonObject requestRow(qint64 id, qint64 state,
                              const QString& content = QStringLiteral("厨房水管漏水"))
{
    // `IsTimely` -1 and `Satisfied` 0 are the codes that the code tables show as 未评价.
    return QJsonObject{{"ServiceID", id},
                       {"ServiceContent", content},
                       {"UserSubmitTime", "2026-12-01 09:30"},
                       {"ServiceState", state},
                       {"ServiceType", 1},
                       {"ServicePic", ""},
                       {"IsTimely", -1},
                       {"Satisfied", 0}};
}

// The time key is spelled `RelayTime`, as it stands.
inline QJsonObject reply(const QString& text, const QString& name = QStringLiteral("物业客服"))
{
    return QJsonObject{{"ReplyContent", text},
                       {"ReplyUserPic", ""},
                       {"ReplyUserName", name},
                       {"RelayTime", "2026-12-02 10:00"}};
}

inline QJsonObject material(const QJsonValue& name, const QJsonValue& number, const QJsonValue& price)
{
    // Takes `QJsonValue`s, so a test can pass numbers, numeric texts or unreadable texts.
    return QJsonObject{{"MaterialName", name}, {"Number", number}, {"MaterialPrice", price}};
}

// The reply thread as it reads in the first section: "name:text" per row (times left out), rows joined by
// "|".
inline QString replyTexts(TableView* table)
{
    QStringList texts;
    for (int row = 0; row < table->numberOfRowsInSection(0); ++row) {
        // Each row is scrolled into view and laid out before its cell is asked for; a row that
        // yields no cell adds nothing to the join.
        table->scrollToRowAtIndexPath({0, row});
        table->layoutIfNeeded();
        if (TableViewCell* cell = table->cellForRowAtIndexPath({0, row})) {
            QStringList labels;
            // Empty labels are skipped. So is any label whose text starts with "20", which drops
            // the times but would also drop a message beginning with "20". Labels are joined in
            // the order `findChildren` returns them.
            for (QLabel* label : cell->contentView()->findChildren<QLabel*>())
                if (!label->text().isEmpty() && !label->text().startsWith(QLatin1String("20")))
                    labels << label->text();
            texts << labels.join(QLatin1Char(':'));
        }
    }
    return texts.join(QLatin1Char('|'));
}

} // namespace ServiceFixture
