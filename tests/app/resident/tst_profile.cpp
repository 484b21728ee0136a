/*
 * Drives the resident profile editor against a fixture server, the signed-in session and the local
 * SQLite store. Each slot starts from init, which signs in, gives the session user a known age,
 * job, QQ, WeChat, photo and two interests, and saves that user to the store; cleanup then checks
 * finish. Stage wires its own FixtureServer into a ScreenTest and pushes a root screen and then
 * the editor, so a test sets replies first and then fills fields and clicks save. Each data-driven
 * slot pairs a _data table with a body that checks one of two outcomes: an overlay message with no
 * request sent, or the JSON sent and what the session and store hold afterwards.
 */
#include "app/resident/InsterestListViewController.h"
#include "app/resident/UserInfoViewController.h"
#include "platform/Alert.h"
#include "platform/PhotoPicker.h"
#include "platform/PhotoPickerCropView.h"
#include "platform/PhotoPickerTestSource.h"
#include "tests/app/resident/ResidentFixture.h"

#include <QLineEdit>
#include <QPointer>
#include <QtTest>

#include <limits>

using namespace SignIn;
using namespace Resident;

namespace {
// Kept at namespace scope so every slot sets replies and counts requests against the same profile
// and photo paths.
const QString kProfilePath = pathOf(3);
const QString kPhotoPath = pathOf(21);

// Builds an accepted profile reply through ok(). The saveFlow checks show the session taking sex
// "1", WeChat wx-server and wage 8000 from this reply, values the form never typed, so they tell
// the server's values apart from local ones.
QJsonObject profileReply(int age, const QString& qq, const QJsonValue& specialty)
{
    return ok(QJsonObject{{"UserSex", "1"},
                          {"UserAge", QString::number(age)},
                          {"UserQQ", qq},
                          {"UserWeChat", "wx-server"},
                          {"UserJob", "工程师"},
                          {"Specialty", specialty},
                          {"UserWage", "8000"}},
              "修改成功");
}

// A uniform colour, so a pixel sampled anywhere in the picked photo's thumbnail shows that colour.
QImage square(const QColor& color)
{
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Picks a photo through the sheet as a user would: "相册" or "拍照", then "选取" on the square crop.
bool pickThroughSheet(ScreenTest& t, UserInfoViewController* screen, PhotoPickerTestSource& source,
                      const QString& button)
{
    screen->photoView()->click();
    // Failures return false instead of using QVERIFY, because QVERIFY returns from the enclosing
    // function and only works in a void one. Callers wrap the whole helper in QVERIFY.
    Alert* sheet = t.waitForAlert();
    if (!sheet || sheet->title() != QStringLiteral("请选择") ||
        sheet->buttonTitles() != QStringList{"相册", "拍照", "取消"})
        return false;
    if (!t.pressAlertButton(button))
        return false;
    // Only the camera path has a shutter. pressShutter is polled until it reports true, within
    // TestWaits::kLimitMs.
    if (button == QStringLiteral("拍照") &&
        !QTest::qWaitFor([&source] { return source.pressShutter(); }, TestWaits::kLimitMs))
        return false;
    // The crop view is reached only through the static current(), so the helper waits until one
    // exists before choosing.
    if (!QTest::qWaitFor([] { return PhotoPickerCropView::current() != nullptr; }, TestWaits::kLimitMs))
        return false;
    PhotoPickerCropView::current()->choose();
    // Success means the editor has recorded a pending photo change. Nothing has been uploaded yet,
    // which saveFlow and aPhotoFromTheCamera rely on.
    return QTest::qWaitFor([screen] { return screen->isChangePhoto(); }, TestWaits::kLimitMs);
}

// Members are destroyed in reverse order: the screen pointer first, then t, then server, so the
// server outlives the ScreenTest that uses it. The QPointer turns null once the editor is popped
// and deleted, which tests read as !s.screen.
struct Stage
{
    Stage()
    {
        // The server is attached before any screen is pushed, so any request from the pushed
        // screens reaches this fixture.
        t.useServer(server);
        // A root screen under the editor gives the editor somewhere to pop back to after an
        // accepted save.
        t.push(new SuperViewController);
        screen = new UserInfoViewController;
        t.push(screen);
    }
    FixtureServer server;
    ScreenTest t;
    QPointer<UserInfoViewController> screen;
};
} // namespace

// The profile editor against a real server, the session and the local store.
class TestProfile : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(freshStart());
        signIn();
        UserInfo& user = ModelsManager::sharedInstance()->userInfo();
        // These session values stand apart from any reply's values (age 43, QQ 20002, WeChat
        // wx-server), so each check shows which source won.
        user.age = 42;
        user.job = "教师";
        user.qq = "10001";
        user.weChat = "wx-own";
        user.photo = "images/old.png";
        // One id is a string "3" and the other a number 5. fieldsSent expects UserArea "3#5", so
        // the editor turns both forms into the same text.
        user.interestArray = QJsonArray{QJsonObject{{"SpecialtyID", "3"}, {"SpecialtyName", "养老"}},
                                        QJsonObject{{"SpecialtyID", 5}, {"SpecialtyName", "旅游"}}};
        // The user is also saved to the store, so saveFlow's store-versus-session checks start
        // from matching values.
        SQLiteManager::sharedInstance()->saveUser(user);
    }
    void cleanup() { QVERIFY(finish()); }

    void showsACopyOfTheSession()
    {
        Stage s;
        QCOMPARE(s.screen->title(), QStringLiteral("个人信息"));
        // The name comes from signIn, since init sets none. The field is read-only.
        QCOMPARE(s.screen->nameField()->text(), QStringLiteral("王建国"));
        QVERIFY(s.screen->nameField()->isReadOnly());
        // init sets no sex. The unset value shows as 男, and fieldsSent sees it sent as "0".
        QCOMPARE(s.screen->sexBtn()->text(), QStringLiteral("男"));
        QCOMPARE(s.screen->ageField()->text(), QStringLiteral("42"));
        QCOMPARE(s.screen->jobField()->text(), QStringLiteral("教师"));
        // The interest names are joined by a comma, in the order of the session's array.
        QCOMPARE(s.screen->insterestBtn()->text(), QStringLiteral("养老,旅游"));
        QCOMPARE(s.screen->qqField()->text(), QStringLiteral("10001"));
        // The copy carries no WeChat value.
        QVERIFY(s.screen->userInfo().weChat.isEmpty());
        s.t.shot("app_profile");
    }

    // leadingNumber reads an optional sign and the digits at the start of the text into a qint64
    // and ignores the rest. Empty text or text with no digits reads as 0, and a value outside
    // qint64's range gives no value at all.
    void leadingNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<qint64>("number");
        QTest::newRow("digits then letters") << "12abc" << true << qint64(12);
        QTest::newRow("empty") << "" << true << qint64(0);
        QTest::newRow("negative") << "-3" << true << qint64(-3);
        QTest::newRow("no digits") << "abc" << true << qint64(0);
        QTest::newRow("beyond 32 bits") << "99999999999" << true << qint64(99999999999);
        QTest::newRow("largest 64-bit")
            << "9223372036854775807" << true << std::numeric_limits<qint64>::max();
        QTest::newRow("smallest 64-bit")
            << "-9223372036854775808" << true << std::numeric_limits<qint64>::min();
        // One above the qint64 maximum gives no value; it is neither clamped nor wrapped.
        QTest::newRow("beyond 64 bits") << "9223372036854775808" << false << qint64(0);
        QTest::newRow("far beyond, then letters") << "123456789012345678901元" << false << qint64(0);
    }
    void leadingNumber()
    {
        QFETCH(QString, text);
        QFETCH(bool, fits);
        QFETCH(qint64, number);
        const std::optional<qint64> read = UserInfoViewController::leadingNumber(text);
        QCOMPARE(read.has_value(), fits);
        // The number is compared only when a value is expected, because dereferencing an empty
        // optional is undefined.
        if (fits)
            QCOMPARE(*read, number);
    }

    // What the form checks before sending, and what it sends.
    void fieldsSent_data()
    {
        QTest::addColumn<QString>("age");
        QTest::addColumn<QString>("salary");
        QTest::addColumn<QString>("qq");
        QTest::addColumn<QString>("message"); // null: sent
        QTest::addColumn<QString>("sentAge");
        QTest::addColumn<QString>("sentSalary");
        // Letters after the digits are dropped, so 12abc goes as 12, matching leadingNumber.
        QTest::newRow("letters after the age") << "12abc"
                                               << "5000"
                                               << "123456" << QString() << "12"
                                               << "5000";
        // An empty age and an income with no digits both go as "0". An empty QQ is accepted.
        QTest::newRow("empty age and income") << ""
                                              << "元"
                                              << "" << QString() << "0"
                                              << "0";
        // A negative age is refused before any request. The sent columns of refused rows are never
        // read.
        QTest::newRow("negative age") << "-3"
                                      << "0"
                                      << ""
                                      << "请输入正确的年龄"
                                      << ""
                                      << "";
        // Beyond 32 bits: refused, never sent wrapped round (1215752191).
        QTest::newRow("age beyond 32 bits") << "99999999999"
                                            << "0"
                                            << ""
                                            << "请输入正确的年龄"
                                            << ""
                                            << "";
        // 2147483647 is accepted as an age while 99999999999 is refused, so the age must fit 32
        // bits. The income, by contrast, is checked against 64 bits.
        QTest::newRow("largest 32-bit age") << "2147483647"
                                            << "0"
                                            << "" << QString() << "2147483647"
                                            << "0";
        // The income is a 64-bit number: sent exactly up to its end, refused beyond.
        QTest::newRow("income beyond 32 bits") << "30"
                                               << "99999999999"
                                               << "" << QString() << "30"
                                               << "99999999999";
        QTest::newRow("income beyond 64 bits") << "30"
                                               << "99999999999999999999"
                                               << ""
                                               << "请输入正确的收入"
                                               << ""
                                               << "";
        // A 16-digit QQ and a QQ with letters are both refused. The accepted rows use six digits
        // or nothing.
        QTest::newRow("16-digit QQ") << "30"
                                     << "0"
                                     << "1234567890123456"
                                     << "请输入正确的QQ号"
                                     << ""
                                     << "";
        QTest::newRow("QQ with letters") << "30"
                                         << "0"
                                         << "12a"
                                         << "请输入正确的QQ号"
                                         << ""
                                         << "";
    }
    void fieldsSent()
    {
        QFETCH(QString, age);
        QFETCH(QString, salary);
        QFETCH(QString, qq);
        QFETCH(QString, message);
        QFETCH(QString, sentAge);
        QFETCH(QString, sentSalary);
        Stage s;
        // The reply echoes the row's QQ, so an accepted save does not disagree with what was
        // typed.
        s.server.setJsonReply(kProfilePath, profileReply(30, qq, QJsonArray()));
        s.screen->ageField()->setText(age);
        s.screen->salaryField()->setText(salary);
        // The QQ row lies below the first screenful: it is read all the same.
        s.screen->qqField()->setText(qq);
        s.screen->saveButton()->click();
        // A refusal puts its message in the overlay during the click itself. processEvents then
        // lets any queued request go out before the check that none reached the server.
        if (!message.isNull()) {
            QCOMPARE(overlay(), message);
            QCoreApplication::processEvents();
            QCOMPARE(s.server.requestCount(kProfilePath), 0);
            return;
        }
        // The blocking overlay is up as soon as save is clicked, before the reply arrives.
        QCOMPARE(ProgressHud::state(), ProgressHud::State::BusyBlocking);
        const FixtureRequest r = ScreenTest::awaitRequest(s.server, kProfilePath);
        QCOMPARE(r.json.value("UserAge").toString(), sentAge);
        QCOMPARE(r.json.value("UserWage").toString(), sentSalary);
        QCOMPARE(r.json.value("UserQQ").toString(), qq);
        // The session's interest ids go joined by #, whether init stored them as strings or
        // numbers.
        QCOMPARE(r.json.value("UserArea").toString(), QStringLiteral("3#5"));
        // No sex was chosen, so "0" is sent.
        QCOMPARE(r.json.value("UserSex").toString(), QStringLiteral("0"));
        // WeChat is left out of the request. The editor's copy of the user holds no WeChat value
        // either.
        QVERIFY(!r.json.contains("UserWeChat"));
    }

    // A job longer than Qt's own limit for line fields (32767) comes from the server: the reopened profile
    // shows it whole, and saving it unchanged sends it whole.
    void aLongJobFromTheServerIsSentBackWhole()
    {
        // A prefix of 5 characters plus 39995 repeated ones makes exactly 40000, beyond
        // QLineEdit's default maxLength of 32767.
        const QString job = QStringLiteral("高级工程师") + QString(40000 - 5, QChar(u'职'));
        QCOMPARE(job.size(), 40000);
        // QJsonObject::value returns a copy, so the Data object is taken out, changed and put back
        // into the reply.
        QJsonObject reply = profileReply(42, "10001", QJsonArray());
        QJsonObject data = reply.value("Data").toObject();
        data["UserJob"] = job;
        reply["Data"] = data;
        FixtureServer server;
        ScreenTest t;
        t.useServer(server);
        t.push(new SuperViewController);
        server.setJsonReply(kProfilePath, reply);
        QPointer<UserInfoViewController> first = new UserInfoViewController;
        t.push(first);
        // This first save only brings the server's long job into the session, because the accepted
        // reply replaces the session's job.
        first->saveButton()->click();
        QVERIFY(server.waitForRequestsTo(kProfilePath));
        // After the accepted save the editor is popped and deleted, so the QPointer turns null.
        QTRY_VERIFY(!first);
        QCOMPARE(ModelsManager::sharedInstance()->userInfo().job.size(), 40000);

        // Opened again: the field is filled while the screen is built, before it shows.
        auto* again = new UserInfoViewController;
        t.push(again);
        QCOMPARE(again->jobField()->text().size(), 40000);
        again->saveButton()->click();
        // The wait is for the second request to the same path; lastRequestTo then reads that
        // second request.
        QVERIFY(server.waitForRequestsTo(kProfilePath, 2));
        const FixtureRequest sent = server.lastRequestTo(kProfilePath);
        QCOMPARE(sent.json.value("UserJob").toString().size(), 40000);
        QCOMPARE(sent.json.value("UserJob").toString(), job);
    }

    // Interests chosen on the list show as names and go as ids; none sends the empty text.
    void interests_data()
    {
        // taps are row indexes on the interest list. The list opens with the session's 养老 and 旅游
        // marked, and tapping a marked row unmarks it.
        QTest::addColumn<QList<int>>("taps");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("sent");
        // Shown names and sent ids follow the list's order: 旅游 then 教育, ids 5 and 1.
        QTest::newRow("unmark one, mark another") << QList<int>{0, 2} << "旅游,教育"
                                                  << "5#1";
        QTest::newRow("none") << QList<int>{0, 1} << ""
                              << "";
    }
    void interests()
    {
        QFETCH(QList<int>, taps);
        QFETCH(QString, shown);
        QFETCH(QString, sent);
        Stage s;
        // The list's reply offers three interests, and every id here is a string.
        s.server.setJsonReply(pathOf(9),
                              ok(QJsonArray{QJsonObject{{"SpecialtyID", "3"}, {"SpecialtyName", "养老"}},
                                            QJsonObject{{"SpecialtyID", "5"}, {"SpecialtyName", "旅游"}},
                                            QJsonObject{{"SpecialtyID", "1"}, {"SpecialtyName", "教育"}}}));
        s.server.setJsonReply(kProfilePath, profileReply(42, "10001", QJsonArray()));
        // The click pushes the list screen, so the list is found as the navigation top.
        s.screen->insterestBtn()->click();
        auto* list = qobject_cast<InsterestListViewController*>(s.t.nav()->topViewController());
        QVERIFY(list);
        // The rows appear only once the list's reply has arrived.
        QTRY_COMPARE(list->tableView()->numberOfRowsInSection(0), 3);
        for (int row : taps)
            list->tableView()->selectRowAtIndexPath({0, row});
        // The list's right bar button confirms the choice and returns to the editor.
        rightButton(list)->click();
        QTRY_COMPARE(s.t.nav()->topViewController(), s.screen.data());
        QCOMPARE(s.screen->insterestBtn()->text(), shown);
        s.screen->saveButton()->click();
        const FixtureRequest r = ScreenTest::awaitRequest(s.server, kProfilePath);
        QCOMPARE(r.json.value("UserArea").toString(), sent);
    }

    void sexSheet_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("shown");
        // Choosing 女生 shows 女 and sends "1". Cancelling keeps 男 and sends "0".
        QTest::newRow("女生") << "女生"
                              << "女";
        QTest::newRow("cancelled") << "取消"
                                   << "男";
    }
    void sexSheet()
    {
        QFETCH(QString, button);
        QFETCH(QString, shown);
        Stage s;
        s.server.setJsonReply(kProfilePath, profileReply(42, "10001", QJsonArray()));
        s.screen->sexBtn()->click();
        Alert* sheet = s.t.waitForAlert();
        QVERIFY(sheet);
        QCOMPARE(sheet->title(), QStringLiteral("请选择性别"));
        QCOMPARE(sheet->buttonTitles(), (QStringList{"男生", "女生", "取消"}));
        QVERIFY(s.t.pressAlertButton(button));
        QTRY_COMPARE(s.screen->sexBtn()->text(), shown);
        s.screen->saveButton()->click();
        const FixtureRequest r = ScreenTest::awaitRequest(s.server, kProfilePath);
        QCOMPARE(r.json.value("UserSex").toString(),
                 shown == "女" ? QStringLiteral("1") : QStringLiteral("0"));
    }

    void aPhotoFromTheCamera_data()
    {
        QTest::addColumn<bool>("camera");
        QTest::newRow("camera") << true;
        QTest::newRow("no camera") << false;
    }
    void aPhotoFromTheCamera()
    {
        QFETCH(bool, camera);
        Stage s;
        PhotoPickerTestSource source;
        // Frames are provided in both rows. In the no-camera row the sheet never reaches the
        // shutter.
        source.setCameraAvailable(camera);
        source.setCameraFrames({square(Qt::blue)});
        if (camera) {
            QVERIFY(pickThroughSheet(s.t, s.screen, source, "拍照"));
            // The square of the shot, shown at once and not sent yet.
            QCOMPARE(s.screen->pickedPhoto().size().width(), s.screen->pickedPhoto().size().height());
            // The pixel is checked against a band around pure blue rather than an exact value,
            // which tolerates small shifts from conversion along the way.
            const QColor seen = s.screen->pickedPhoto().thumbnail().pixelColor(10, 10);
            QVERIFY(seen.blue() > 230 && seen.red() < 25 && seen.green() < 25);
            // Picking alone sends nothing to the photo path.
            QCOMPARE(s.server.requestCount(kPhotoPath), 0);
            s.t.shot("app_profile_photo_picked");
            return;
        }
        // pickThroughSheet would wait for a crop view that never comes, so the sheet is pressed
        // directly here.
        s.screen->photoView()->click();
        QVERIFY(s.t.pressAlertButton("拍照"));
        QTRY_COMPARE(overlay(), QStringLiteral("摄像头不可用！"));
        QVERIFY(!s.screen->isChangePhoto());
    }

    // The two-stage save: the profile, then a picked photo, under one blocking overlay.
    void saveFlow_data()
    {
        QTest::addColumn<bool>("profileOk");
        QTest::addColumn<QString>("photo"); // "none", "ok", "refused"
        // With the profile refused, the photo is never uploaded, whether or not one was picked.
        QTest::newRow("profile refused, no photo") << false << "none";
        QTest::newRow("profile refused, photo picked") << false << "ok";
        QTest::newRow("profile ok, no photo") << true << "none";
        QTest::newRow("profile ok, photo ok") << true << "ok";
        QTest::newRow("profile ok, photo refused") << true << "refused";
    }
    void saveFlow()
    {
        QFETCH(bool, profileOk);
        QFETCH(QString, photo);
        // A copy taken before the editor opens, used to show that a refused profile leaves the
        // session exactly as it was.
        const UserInfo before = ModelsManager::sharedInstance()->userInfo();
        Stage s;
        // The accepted reply returns only one interest, so the session's interests after saving
        // come from the reply.
        const QJsonArray kept{QJsonObject{{"SpecialtyID", "3"}, {"SpecialtyName", "养老"}}};
        s.server.setJsonReply(kProfilePath,
                              profileOk ? profileReply(43, "20002", kept) : refused("资料修改失败"));
        // The photo reply hangs until releaseHung, so the test can see the overlay still blocking
        // while the upload waits.
        s.server.setReply(
            kPhotoPath, FixtureReply::json(photo == "refused"
                                               ? refused("头像上传失败")
                                               : ok(QJsonObject{{"UserPic", "images/new.jpg"}}, "头像已更新"))
                            .hanging());
        PhotoPickerTestSource source;
        source.setAlbumImages({square(Qt::red)});
        if (photo != "none")
            QVERIFY(pickThroughSheet(s.t, s.screen, source, "相册"));
        // The typed QQ equals the reply's, so session.qq reads 20002 whichever value the session
        // takes.
        s.screen->qqField()->setText("20002");
        s.screen->saveButton()->click();
        QVERIFY(s.server.waitForRequestsTo(kProfilePath));
        // The photo goes only after the profile is accepted, and only when one was picked.
        const bool photoSent = profileOk && photo != "none";
        if (photoSent) {
            const FixtureRequest upload = ScreenTest::awaitRequest(s.server, kPhotoPath);
            // The overlay holds from the profile until the photo's reply.
            QCOMPARE(ProgressHud::state(), ProgressHud::State::BusyBlocking);
            QCOMPARE(upload.files.size(), 1);
            QVERIFY(upload.files.at(0).data.startsWith("\xFF\xD8"));
            // Releases the held photo reply so the save can finish.
            s.server.releaseHung();
        }
        // All network work must settle before the session and store are read.
        QTRY_COMPARE(NetDataManager::sharedInstance()->runningCount(), 0);
        QCOMPARE(s.server.requestCount(kPhotoPath), photoSent ? 1 : 0);

        // The editor pops only when everything it sent was accepted. A refused profile or a
        // refused photo keeps it open.
        const bool popped = profileOk && photo != "refused";
        QTRY_COMPARE(!s.screen, popped);
        const UserInfo session = ModelsManager::sharedInstance()->userInfo();
        const UserInfo stored = SQLiteManager::sharedInstance()->fetchUserInfo();
        if (profileOk) {
            QCOMPARE(session.age, 43);
            QCOMPARE(session.qq, QStringLiteral("20002"));
            // Sex 1, WeChat wx-server and wage 8000 come from the reply; none of them was typed.
            QCOMPARE(session.sexType, 1);
            QCOMPARE(session.weChat, QStringLiteral("wx-server"));
            QCOMPARE(session.salary, qint64(8000));
            // interestArray is an optional array, and it now holds the single interest from the
            // reply.
            QCOMPARE(session.interestArray, std::optional(kept));
        } else {
            QCOMPARE(session, before);
            QCOMPARE(ProgressHud::text(), QStringLiteral("资料修改失败"));
        }
        // The photo changes only when both the profile and the upload are accepted; otherwise it
        // keeps init's path.
        QCOMPARE(session.photo, photo == "ok" && profileOk ? QStringLiteral("images/new.jpg") : before.photo);
        // The store follows the session in every row.
        QCOMPARE(stored.age, session.age);
        QCOMPARE(stored.photo, session.photo);

        // Runs for the refused-profile row that picked a photo and for the refused-photo row.
        if (!popped && photo != "none") {
            // The photo stays pending: the next save sends the profile and then the photo again.
            QVERIFY(s.screen->isChangePhoto());
            s.server.setReply(
                kPhotoPath, FixtureReply::json(ok(QJsonObject{{"UserPic", "images/new.jpg"}}, "头像已更新")));
            s.server.setJsonReply(kProfilePath, profileReply(43, "20002", kept));
            s.screen->saveButton()->click();
            QVERIFY(s.server.waitForRequestsTo(kProfilePath, 2));
            // The expected photo count depends on the first round: after a refused photo this is
            // the second upload, and after a refused profile it is the first.
            QVERIFY(s.server.waitForRequestsTo(kPhotoPath, photoSent ? 2 : 1));
            QTRY_VERIFY(!s.screen);
            QCOMPARE(ModelsManager::sharedInstance()->userInfo().photo, QStringLiteral("images/new.jpg"));
        }
    }
};

QTEST_MAIN(TestProfile)
#include "tst_profile.moc"
