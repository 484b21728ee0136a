#include "Common/views/ImageDetailViewController.h"
#include "office/approvals/ModifyApproveViewController.h"
#include "office/approvals/MyApproveListViewController.h"
#include "platform/Alert.h"
#include "platform/PhotoPicker.h"
#include "platform/PhotoPickerTestSource.h"
#include "tests/office/approvals/ApprovalStage.h"

#include <QPointer>
#include <QPushButton>
#include <QtTest>

using namespace SignIn;
using namespace ApprovalStage;

namespace {
const QString kRestartPath = QStringLiteral("services/RestartApproval.ashx");
const QString kPhotosPath = QStringLiteral("services/UpdateApprovalPic.ashx");

// One approval with AuditID 101 and a PicList entry per id, each at "upload/approval/<id>.jpg".
QJsonObject info(const QList<int>& picIds)
{
    QJsonArray pics;
    for (int id : picIds)
        pics.append(QJsonObject{{"PicID", id}, {"Pic", QStringLiteral("upload/approval/%1.jpg").arg(id)}});
    return {{"AuditID", 101},
            {"FLOWID", 1},
            {"FLOWName", "费用报销"},
            {"AuditName", "会议茶歇费用"},
            {"AuditDes", "茶歇 260 元"},
            {"AuditState", 3},
            {"PicList", pics}};
}

struct Stage
{
    explicit Stage(const QList<int>& picIds, bool withList = true)
    {
        t.useServer(server);
        server.setRecording(true);
        // An empty answer for GetUserApproval.ashx is in place before any screen is pushed.
        server.setJsonReply(QStringLiteral("services/GetUserApproval.ashx"), ok(QJsonArray{}));
        PhotoPicker::setTestSource(&photos);
        if (withList) {
            list = new MyApproveListViewController;
            t.push(list);
        }
        t.push(new SuperViewController); // the applicant's detail
        form = new ModifyApproveViewController;
        form->setInfoDic(info(picIds));
        t.push(form);
        // Each case starts from a form with no request still running.
        QTRY_COMPARE(NetDataManager::sharedInstance()->runningCount(), 0);
    }
    // Resets the source set in the constructor, since photos goes away with the Stage.
    ~Stage() { PhotoPicker::setTestSource(nullptr); }

    // Deletes the photo at the index through the photo viewer, as the user does.
    void deleteAt(int index)
    {
        // goToDetail must put an ImageDetailViewController on top. If it does not, QVERIFY fails
        // and returns from this helper only.
        form->photoGrid()->goToDetail(index);
        auto* viewer = qobject_cast<ImageDetailViewController*>(t.nav()->topViewController());
        QVERIFY(viewer);
        viewer->deleteAction();
        // The viewer stays while photos are left in it; the user goes back.
        if (t.nav()->topViewController() == viewer)
            t.nav()->pop(false);
        // Either way the form must end up on top before the next step.
        QTRY_COMPARE(t.nav()->topViewController(), form.data());
    }
    void addOne()
    {
        // One 100x80 image is the whole album, so choosing from it adds exactly one photo.
        QImage image(100, 80, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        photos.setAlbumImages({image});
        const int before = form->photoGrid()->count();
        QTest::mouseClick(form->photoGrid()->addButton(), Qt::LeftButton);
        QVERIFY(t.pressAlertButton("从手机选择"));
        QTRY_COMPARE(form->photoGrid()->count(), before + 1);
    }
    // Keeps the order the requests were made. For example, deleting 12 and then 15 yields
    // "50:12#15:0": the deleted ids joined by '#' in deletion order, with no files.
    QStringList sent() const
    {
        QStringList paths;
        for (const FixtureRequest& r : server.requests()) {
            if (r.path == kRestartPath)
                paths << "45";
            else if (r.path == kPhotosPath)
                paths << "50:" + r.field("DelPicList") + ":" + QString::number(r.files.size());
        }
        return paths;
    }

    FixtureServer server;
    PhotoPickerTestSource photos;
    ScreenTest t;
    // QPointer members read null once a screen is deleted, which the top-of-stack comparisons rely
    // on.
    QPointer<MyApproveListViewController> list;
    QPointer<ModifyApproveViewController> form;
};
} // namespace

// Resubmitting a refused approval: the restart, then the photo change when photos changed.
class TestModifyApprove : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(setUpProgram(QStringLiteral("Kestrune-test-modifyapprove"), m_dir.filePath("settings")));
    }
    void init()
    {
        freshStart(m_dir);
        signInStaff("7");
    }
    void cleanup() { QVERIFY(finish()); }

    void showsTheApproval()
    {
        Stage s({12, 15});
        QCOMPARE(s.form->title(), QStringLiteral("重新发起审批"));
        // Only the description is editable. The name is read-only and the type button disabled.
        QCOMPARE(s.form->textField()->text(), QStringLiteral("会议茶歇费用"));
        QVERIFY(s.form->textField()->isReadOnly());
        QCOMPARE(s.form->textView()->toPlainText(), QStringLiteral("茶歇 260 元"));
        QCOMPARE(s.form->typeButton()->text(), QStringLiteral("审批类型：费用报销"));
        QVERIFY(!s.form->typeButton()->isEnabled());
        QCOMPARE(s.form->photoGrid()->count(), 2);
        s.t.shot("office_modify_approve");
    }

    void albumMaximumNeverBelowZero()
    {
        // Ten photos leave remaining() at 0, not negative, and hide the add button.
        Stage s({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
        QCOMPARE(s.form->photoGrid()->remaining(), 0);
        QVERIFY(s.form->photoGrid()->addButton()->isHidden());
        // A second Stage is built while the first is still alive; it only has to set up without
        // failing.
        Stage five({1, 2, 3, 4, 5});
        Q_UNUSED(five);
    }

    // Indexes refer to the grid as it is at that step. "del:0" twice removes 12 and then 15,
    // because 15 moves to index 0. In "add then delete it" the added photo is at index 2, so the
    // net change is nothing and only the restart is sent.
    void requests_data()
    {
        QTest::addColumn<QStringList>("steps"); // "del:<index>", "add"
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("content only") << QStringList{} << QStringList{"45"};
        QTest::newRow("delete 12 then 15")
            << QStringList{"del:0", "del:0"} << QStringList{"45", "50:12#15:0"};
        QTest::newRow("delete 15 then 12")
            << QStringList{"del:1", "del:0"} << QStringList{"45", "50:15#12:0"};
        QTest::newRow("add one") << QStringList{"add"} << QStringList{"45", "50::1"};
        QTest::newRow("add then delete it") << QStringList{"add", "del:2"} << QStringList{"45"};
    }
    void requests()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, sent);
        Stage s({12, 15});
        for (const QString& step : steps) {
            if (step == "add")
                s.addOne();
            else
                s.deleteAt(step.mid(4).toInt());
        }
        // A new description, so the restart's AuditDes can be checked.
        s.form->textView()->setPlainText("补上发票");
        s.server.setJsonReply(kRestartPath, ok("", "已重新发起"));
        s.server.setJsonReply(kPhotosPath, ok("", "修改成功"));
        // Clearing drops what the setup recorded, so sent() sees only the submit's requests.
        // Recording and every reply are set again after the clear.
        s.server.clear();
        s.server.setRecording(true);
        s.server.setJsonReply(kRestartPath, ok("", "已重新发起"));
        s.server.setJsonReply(kPhotosPath, ok("", "修改成功"));
        s.server.setJsonReply(QStringLiteral("services/GetUserApproval.ashx"), ok(QJsonArray{}));
        s.form->submitAction();
        // With the list on the stack, success returns to it past the SuperViewController.
        QTRY_COMPARE(s.t.nav()->topViewController(), s.list.data());
        QTRY_COMPARE(NetDataManager::sharedInstance()->runningCount(), 0);
        QCOMPARE(s.sent(), sent);
        const FixtureRequest restart = s.server.lastRequestTo(kRestartPath);
        // AuditID goes out as the string "101" though info() holds a number.
        QCOMPARE(restart.json.value("AuditID").toString(), QStringLiteral("101"));
        QCOMPARE(restart.json.value("AuditDes").toString(), QStringLiteral("补上发票"));
    }

    // The photo deletion is pending, yet a refused restart stops the submit before any photo
    // request.
    void aFailedRestartSendsNoPhotos()
    {
        Stage s({12});
        s.deleteAt(0);
        s.server.setJsonReply(kRestartPath, failed("不能重新发起"));
        s.form->submitAction();
        QTRY_COMPARE(overlay(), QStringLiteral("不能重新发起"));
        QTRY_COMPARE(NetDataManager::sharedInstance()->runningCount(), 0);
        QCOMPARE(s.sent(), QStringList{"45"});
        // The form stays so the user can try again.
        QCOMPARE(s.t.nav()->topViewController(), s.form.data());
    }

    // Built without the list. The restart succeeds and the photo change fails, so restarted() is
    // true and the form stays.
    void aFailedPhotoChangeIsRetriedAlone()
    {
        Stage s({12}, false);
        s.deleteAt(0);
        s.server.setJsonReply(kRestartPath, ok("", "已重新发起"));
        s.server.setJsonReply(kPhotosPath, failed("图片保存失败"));
        s.form->submitAction();
        QTRY_COMPARE(overlay(), QStringLiteral("图片保存失败"));
        QVERIFY(s.form->restarted());
        QCOMPARE(s.t.nav()->topViewController(), s.form.data());

        s.server.setJsonReply(kPhotosPath, ok("", "修改成功"));
        // Taken before the retry: the screen the form returns to when the list is absent.
        Screen* below = s.t.nav()->viewControllers().at(s.t.nav()->count() - 2);
        s.form->submitAction();
        // Without "我的审批" on the stack it goes back one screen.
        QTRY_COMPARE(s.t.nav()->topViewController(), below);
        // One restart and two photo requests: the retry skips the restart the first submit already
        // did.
        QCOMPARE(s.sent(), (QStringList{"45", "50:12:0", "50:12:0"}));
    }
};

QTEST_MAIN(TestModifyApprove)
#include "tst_modifyapprove.moc"
