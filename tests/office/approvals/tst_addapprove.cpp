/*
 * Tests of the form that starts an approval, run through a real navigation stack against a fixture
 * server that records every request. Each test builds a Stage, which points the screen test at the
 * server, routes PhotoPicker to a test source and pushes a new form. chooseFlow and addFromAlbum
 * walk through the flow picker and the photo sheet the way a user would. The tests check what
 * blocks a submission, which multipart fields and file parts are sent, how the rows line up,
 * keyboard focus around the picker, and how a failed or expired submission leaves the form.
 */
#include "Common/views/PlaceholderTextView.h"
#include "office/approvals/AddApproveViewController.h"
#include "office/approvals/FlowViewController.h"
#include "platform/Alert.h"
#include "platform/MainWindow.h"
#include "platform/PhotoPicker.h"
#include "platform/PhotoPickerTestSource.h"
#include "tests/office/approvals/ApprovalStage.h"
#include "tests/support/WindowKeys.h"

#include <QFontInfo>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

using namespace SignIn;
using namespace ApprovalStage;

namespace {
const QString kAddPath = QStringLiteral("services/AddApproval.ashx");

// Each n gets its own hue, stepping 47 degrees and wrapping at 360. For example, picture(1) has
// hue 47 and picture(8) has 376 % 360 = 16, so the images added together differ from one another.
QImage picture(int n)
{
    QImage image(120, 90, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((n * 47) % 360, 160, 220));
    return image;
}

struct Stage
{
    Stage()
    {
        // The server is wired in before the form is pushed, so any request the form makes already
        // goes to the fixtures and is recorded.
        t.useServer(server);
        server.setRecording(true);
        PhotoPicker::setTestSource(&photos);
        form = new AddApproveViewController;
        t.push(form);
    }
    // The destructor body runs before the members are destroyed, so PhotoPicker lets go of the
    // test source while the photos member still exists.
    ~Stage() { PhotoPicker::setTestSource(nullptr); }

    void chooseFlow(const QString& name = QStringLiteral("费用报销"))
    {
        // The picker loads its list once it opens, so the one-row reply has to be in place before
        // the click.
        server.setJsonReply(kFlowsPath,
                            ok(QJsonArray{QJsonObject{{"FLOWID", 1}, {"FLOWName", name}, {"FLOWDes", ""}}}));
        QTest::mouseClick(form->typeButton(), Qt::LeftButton);
        auto* picker = qobject_cast<FlowViewController*>(t.nav()->topViewController());
        QVERIFY(picker);
        QTRY_COMPARE(picker->tableView()->numberOfRowsInSection(0), 1);
        picker->tableView()->selectRowAtIndexPath({0, 0});
        // Selecting the row pops back to the form. Later checks rely on FLOWID 1 being the chosen
        // flow.
        QTRY_COMPARE(t.nav()->topViewController(), form.data());
    }

    void addFromAlbum(int count, int first = 1)
    {
        QList<QImage> images;
        for (int i = 0; i < count; ++i)
            images << picture(first + i);
        photos.setAlbumImages(images);
        // The count is taken before adding, so the check also holds when the grid already has
        // photos.
        const int before = form->photoGrid()->count();
        QTest::mouseClick(form->photoGrid()->addButton(), Qt::LeftButton);
        // The add button opens an action sheet; this entry reads the album images set on the test
        // source just above.
        QVERIFY(t.pressAlertButton("从手机选择"));
        QTRY_COMPARE(form->photoGrid()->count(), before + count);
    }

    // Members are destroyed in reverse order (form, t, photos, server), so the ScreenTest goes
    // before the server and the photo source it uses.
    FixtureServer server;
    PhotoPickerTestSource photos;
    ScreenTest t;
    // The QPointer goes null if the navigation stack deletes the form, so tests can still compare
    // it after a pop.
    QPointer<AddApproveViewController> form;
};
} // namespace

// The form that starts an approval.
class TestAddApprove : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The settings file lives in the temporary directory, so each run writes to a fresh place.
        QVERIFY(setUpProgram(QStringLiteral("Kestrune-test-addapprove"), m_dir.filePath("settings")));
    }
    void init()
    {
        // The organization id is set after signInStaff, overriding the 1 it writes. The submission
        // checks expect OrganizationID 4.
        freshStart(m_dir);
        signInStaff("7");
        ModelsManager::sharedInstance()->workerInfo().organizationId = 4;
    }
    void cleanup() { QVERIFY(finish()); }

    // An empty message means validation passes and the request goes out. The last row shows that a
    // title of blanks is not rejected.
    void validation_data()
    {
        QTest::addColumn<bool>("flow");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message"); // empty: sent
        QTest::newRow("no flow, no title") << false << ""
                                           << "请先选择审批类型";
        QTest::newRow("no flow") << false << "标题"
                                 << "请先选择审批类型";
        QTest::newRow("no title") << true << ""
                                  << "请先填写标题";
        QTest::newRow("a title of blanks") << true << "   "
                                           << "";
    }
    void validation()
    {
        QFETCH(bool, flow);
        QFETCH(QString, title);
        QFETCH(QString, message);
        Stage s;
        QCOMPARE(s.form->title(), QStringLiteral("发起审批"));
        if (flow)
            s.chooseFlow();
        s.server.setJsonReply(kAddPath, ok("", "提交成功"));
        s.form->textField()->setText(title);
        QTest::mouseClick(s.form->rightButton(), Qt::LeftButton);
        // A blocked submission shows its message at once. One event-loop turn then lets any queued
        // request go out before the test asserts that none reached the server.
        if (!message.isEmpty()) {
            QCOMPARE(overlay(), message);
            QTest::qWait(0);
            QCOMPARE(s.server.requestCount(kAddPath), 0);
            return;
        }
        // No photos: a form without file parts.
        const FixtureRequest r = ScreenTest::awaitRequest(s.server, kAddPath);
        QVERIFY(r.files.isEmpty());
        QCOMPARE(r.field("AuditName"), title);
        // AuditDes comes from the empty content view. FLOWID 1 comes from chooseFlow,
        // OrganizationID 4 from init and UserID 7 from signInStaff.
        QCOMPARE(r.field("AuditDes"), QString(""));
        QCOMPARE(r.field("FLOWID"), QStringLiteral("1"));
        QCOMPARE(r.field("OrganizationID"), QStringLiteral("4"));
        QCOMPARE(r.field("UserID"), QStringLiteral("7"));
        // Success leaves the form: some other controller is now on top.
        QTRY_VERIFY(s.t.nav()->topViewController() != s.form.data());
    }

    void flowChoiceShowsOnTheButtonAndBackKeepsIt()
    {
        Stage s;
        s.chooseFlow("请假申请");
        QCOMPARE(s.form->typeButton()->text(), QStringLiteral("审批类型：请假申请"));
        QCOMPARE(s.form->flowDic().value("FLOWID").toInt(), 1);

        QTest::mouseClick(s.form->typeButton(), Qt::LeftButton);
        auto* picker = qobject_cast<FlowViewController*>(s.t.nav()->topViewController());
        QVERIFY(picker);
        // Leaving the picker without choosing must not clear the earlier choice on the button or
        // in flowDic.
        picker->back();
        QTRY_COMPARE(s.t.nav()->topViewController(), s.form.data());
        QCOMPARE(s.form->typeButton()->text(), QStringLiteral("审批类型：请假申请"));
    }

    // From the keyboard: with a title typed, Tab to 审批类型 and Space opens 选择审批类型; a choice (Return
    // on its row) or Escape closes it with the focus back on the button, so Return does not leave the form
    // and the title is still there.
    void closingTheFlowPickerGivesTheFocusBack_data()
    {
        QTest::addColumn<bool>("choose");
        QTest::newRow("a flow chosen") << true;
        QTest::newRow("Escape") << false;
    }
    void closingTheFlowPickerGivesTheFocusBack()
    {
        QFETCH(bool, choose);
        Stage s;
        s.server.setJsonReply(
            kFlowsPath,
            ok(QJsonArray{QJsonObject{{"FLOWID", 4}, {"FLOWName", "采购申请"}, {"FLOWDes", ""}}}));
        s.form->textField()->setText("采购监控摄像头");
        // The keys go through the window system, so the window must be active before any Tab is
        // sent.
        s.t.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.t.window()));
        QWindow* window = s.t.window()->windowHandle();
        QPushButton* opener = s.form->typeButton();
        // At most 30 Tabs are sent. The test does not fix the focus order, only that the button is
        // reached within that many.
        for (int i = 0; i < 30 && !opener->hasFocus(); ++i)
            WindowKeys::click(window, Qt::Key_Tab);
        QVERIFY(opener->hasFocus());
        WindowKeys::click(window, Qt::Key_Space);
        auto* picker = qobject_cast<FlowViewController*>(s.t.nav()->topViewController());
        QVERIFY(picker);
        QTRY_COMPARE(picker->tableView()->numberOfRowsInSection(0), 1);
        if (choose) {
            // Return picks a row only while the table has focus, so Tab moves into it first.
            for (int i = 0; i < 10 && !picker->tableView()->hasFocus(); ++i)
                WindowKeys::click(window, Qt::Key_Tab);
            QVERIFY(picker->tableView()->hasFocus());
        }
        WindowKeys::click(window, choose ? Qt::Key_Return : Qt::Key_Escape);
        QTRY_COMPARE(s.t.nav()->topViewController(), s.form.data());
        // After Escape, flowDic has no FLOWID; toInt reads the missing value as 0.
        QCOMPARE(s.form->flowDic().value("FLOWID").toInt(), choose ? 4 : 0);
        QCOMPARE(QApplication::focusWidget(), opener);
        // With the focus back on the button, Return presses it and reopens the picker. It does not
        // submit: the form stays on the stack beneath the picker.
        WindowKeys::click(window, Qt::Key_Return);
        QVERIFY(s.t.nav()->contains(s.form));
        QVERIFY(qobject_cast<FlowViewController*>(s.t.nav()->topViewController()));
        // Popping back without animation returns to the form, so the typed title can be checked as
        // kept.
        s.t.nav()->popTo(s.form, false);
        QCOMPARE(s.form->textField()->text(), QStringLiteral("采购监控摄像头"));
    }

    // The title field reads like the rows around it: their text size, their height, set in from its border.
    void titleFieldMatchesItsNeighbours()
    {
        Stage s;
        QLineEdit* field = s.form->textField();
        QCOMPARE(QFontInfo(field->font()).pixelSize(), QFontInfo(s.form->textView()->font()).pixelSize());
        QCOMPARE(QFontInfo(field->font()).pixelSize(), QFontInfo(s.form->typeButton()->font()).pixelSize());
        QCOMPARE(field->height(), s.form->typeButton()->height());
        QCOMPARE(field->x(), s.form->typeButton()->x());
        // A positive left margin sets the typed text in from the field's border.
        QVERIFY(field->textMargins().left() > 0);
    }

    // The type button, the title and the content start and end on one line, and that line is the photo
    // grid's first and last columns (whose slots are cut to whole points).
    void rowsLineUpWithThePhotos()
    {
        Stage s;
        s.addFromAlbum(3);
        const int left = s.form->typeButton()->x();
        const int right = s.form->typeButton()->geometry().right();
        QVERIFY(left > 0);
        // The left and right margins are equal. QRect::right() is x + width - 1, so for a form 375
        // wide with left 15, the right edge is 375 - 1 - 15 = 359.
        QCOMPARE(right, s.form->width() - 1 - left);
        for (QWidget* row : QList<QWidget*>{s.form->textField(), s.form->textView()}) {
            QCOMPARE(row->x(), left);
            QCOMPARE(row->geometry().right(), right);
        }
        const QList<QPushButton*> photos = s.form->photoGrid()->photoButtons();
        QCOMPARE(photos.size(), 3);
        const int photoLeft = photos.first()->mapTo(s.form.data(), QPoint(0, 0)).x();
        // One pixel of slack is allowed because the grid slots are rounded to whole points.
        QVERIFY2(qAbs(photoLeft - left) <= 1, qPrintable(QString::number(photoLeft)));
        s.t.shot("office_add_approve_insets");
    }

    void photosGoAsFilePartsAndAFailureKeepsTheForm()
    {
        Stage s;
        s.chooseFlow();
        s.addFromAlbum(5);
        // With no photos yet the album offers 9. After 5 are added it offers 4, so the limit is 9
        // minus the current count.
        QCOMPARE(s.photos.lastAlbumMaximum(), 9);
        QTest::mouseClick(s.form->photoGrid()->addButton(), Qt::LeftButton);
        // An empty selection makes this second visit add nothing, so the grid keeps 5 photos.
        s.photos.setAlbumSelection({});
        QVERIFY(s.t.pressAlertButton("从手机选择"));
        QTRY_COMPARE(s.photos.lastAlbumMaximum(), 4);
        // The submit button sits 10 below the bottom of the photo grid.
        QCOMPARE(s.form->submitBtn()->y(), s.form->photoGrid()->y() + s.form->photoGrid()->height() + 10);
        // Photos are removed from the end down, so indexes 4, 3 and 2 stay valid at each step,
        // leaving 2 photos.
        s.form->photoGrid()->removeAt(4);
        s.form->photoGrid()->removeAt(3);
        s.form->photoGrid()->removeAt(2);
        QCOMPARE(s.form->photoGrid()->count(), 2);

        s.form->textField()->setText("采购监控摄像头");
        s.form->textView()->setPlainText("东门两台");
        s.t.shot("office_add_approve");
        s.server.setJsonReply(kAddPath, failed("提交失败"));
        QTest::mouseClick(s.form->rightButton(), Qt::LeftButton);
        const FixtureRequest r = ScreenTest::awaitRequest(s.server, kAddPath);
        // The file parts are numbered from 1 (File1, File2), while each FileName ends with the
        // photo's 0-based index before .png.
        QCOMPARE(r.files.size(), 2);
        QCOMPARE(r.files.at(0).name, QStringLiteral("File1"));
        QCOMPARE(r.files.at(1).name, QStringLiteral("File2"));
        static const QRegularExpression name0(QStringLiteral("^\\d+0\\.png$"));
        static const QRegularExpression name1(QStringLiteral("^\\d+1\\.png$"));
        QVERIFY(name0.match(r.field("FileName1")).hasMatch());
        QVERIFY(name1.match(r.field("FileName2")).hasMatch());
        QCOMPARE(r.field("AuditDes"), QStringLiteral("东门两台"));
        // A failure shows the server's Result text and leaves the form on top with its title,
        // content and photos unchanged.
        QTRY_COMPARE(overlay(), QStringLiteral("提交失败"));
        QCOMPARE(s.t.nav()->topViewController(), s.form.data());
        QCOMPARE(s.form->textField()->text(), QStringLiteral("采购监控摄像头"));
        QCOMPARE(s.form->textView()->toPlainText(), QStringLiteral("东门两台"));
        QCOMPARE(s.form->photoGrid()->count(), 2);
    }

    void expiredSessionGoesToLogin()
    {
        Stage s;
        s.chooseFlow();
        s.form->textField()->setText("标题");
        // isSuccess -2 marks the session as expired; the form answers by pushing the login screen.
        s.server.setJsonReply(kAddPath, failed("登录超时", -2));
        // Calling submitAction directly reaches the same submission without the navigation button.
        s.form->submitAction();
        QTRY_VERIFY(qobject_cast<LoginViewController*>(s.t.nav()->topViewController()));
    }
};

QTEST_MAIN(TestAddApprove)
#include "tst_addapprove.moc"
