/*
 * Runs the whole approval flow against a sample server process that is started once for the test
 * case, with ServerBaseURL overridden to point at it. The single test switches between two staff
 * accounts through signInAs, each phase in its own ScreenTest scope. Only what the server stored
 * and firstPicId carry over from one phase to the next. The worker starts an approval with a photo
 * and the manager refuses it with a message. The worker then replaces the photo, resubmits and
 * agrees to the manager's leave at both nodes, and finally the manager sees the leave approved and
 * agrees to the resubmitted approval. Photos come from a PhotoPickerTestSource that is installed
 * before the picker opens and reset to nullptr before it goes out of scope.
 */
#include "Common/views/ImageDetailViewController.h"
#include "office/approvals/AddApproveViewController.h"
#include "office/approvals/ApproveDetailCell.h"
#include "office/approvals/ApproveDetailHeadView.h"
#include "office/approvals/ApproveDetailViewController.h"
#include "office/approvals/ApproveListViewController.h"
#include "office/approvals/FlowViewController.h"
#include "office/approvals/ModifyApproveViewController.h"
#include "office/approvals/MyApproveDetailViewController.h"
#include "office/approvals/MyApproveListCell.h"
#include "office/approvals/MyApproveListViewController.h"
#include "platform/BuildSettings.h"
#include "platform/PhotoPicker.h"
#include "platform/PhotoPickerTestSource.h"
#include "tests/office/approvals/ApprovalStage.h"
#include "tests/support/SampleServerProcess.h"
#include "tests/support/SampleSignIn.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace SignIn;

namespace {
// One of the two staff demo accounts that approve each other's approvals, with a session the server
// issued for it.
void signInAs(const SampleServerProcess& server, const QString& phone)
{
    // Destroys the models singleton so no worker info from the previous account survives. It then
    // signs in locally, asks the running server for a session for this phone and stores it on the
    // worker info. An empty session fails the check.
    ModelsManager::destroyInstance();
    ApprovalStage::signInStaff(phone);
    const QString session = SampleSignIn::session(server.port(), phone, SampleSignIn::Kind::Staff);
    QVERIFY(!session.isEmpty());
    ModelsManager::sharedInstance()->workerInfo().session = session;
}

// Reads every row of section 0 as "description|status", with "<not shown>" for a row whose cell is
// not returned.
QStringList rowTexts(TableView* table)
{
    QStringList texts;
    for (int r = 0; r < table->numberOfRowsInSection(0); ++r) {
        auto* cell = static_cast<MyApproveListCell*>(table->cellForRowAtIndexPath({0, r}));
        texts << (cell ? cell->descLabel()->text() + "|" + cell->statusLabel()->text() : "<not shown>");
    }
    return texts;
}

// Matches the description exactly, because the separator is part of the prefix. Returns -1 when
// absent, so the test finds rows by title without relying on the server's row order.
int rowOf(TableView* table, const QString& title)
{
    const QStringList texts = rowTexts(table);
    for (int r = 0; r < texts.size(); ++r) {
        if (texts.at(r).startsWith(title + "|"))
            return r;
    }
    return -1;
}

// Returns the node cell at the given row of the detail's first section, where the agree and refuse
// buttons and the user names label are checked.
ApproveDetailCell* nodeCell(ApproveDetailViewController* screen, int row)
{
    return static_cast<ApproveDetailCell*>(screen->tableView()->cellForRowAtIndexPath({0, row}));
}

// Paired with screen conditions inside QTRY_VERIFY, so each check waits until both the network is
// quiet and the screen shows the expected state.
bool idle()
{
    return NetDataManager::sharedInstance()->runningCount() == 0;
}
} // namespace

// The approval road against the sample server as `./run demo` runs it, across the two staff accounts that
// approve each other's approvals.
class TestDemoApprovals : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Started in initTestCase and stopped in cleanupTestCase, so all phases of the flow share one
    // server and its stored data.
    SampleServerProcess m_server;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(setUpProgram(QStringLiteral("Kestrune-test-demoapprovals"), m_dir.filePath("settings")));
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        // Every request the screens make goes to the sample server while this override is set.
        BuildSettings::setOverride(QStringLiteral("ServerBaseURL"), m_server.baseUrl());
    }
    // No sign-in here; each phase signs in its own account.
    void init() { freshStart(m_dir); }
    void cleanup() { QVERIFY(finish()); }
    void cleanupTestCase()
    {
        m_server.stop();
        // Removes the override so the base URL setting does not outlive this test case.
        BuildSettings::clearOverride(QStringLiteral("ServerBaseURL"));
    }

    void refusalThenApprovalAcrossTwoAccounts()
    {
        // Holds the PicID of the photo before it is replaced. The last phase compares against it
        // to prove the server stored the new photo.
        int firstPicId = 0;
        // The worker starts an approval with a photo; it waits for the manager.
        signInAs(m_server, "13900000001");
        {
            PhotoPickerTestSource photos;
            PhotoPicker::setTestSource(&photos);
            ScreenTest t;
            auto* mine = new MyApproveListViewController;
            t.push(mine);
            // Waits until the list has loaded at least one row before the form is opened.
            QTRY_VERIFY(idle() && !rowTexts(mine->tableView()).isEmpty());
            QTest::mouseClick(mine->rightButton(), Qt::LeftButton);
            auto* form = qobject_cast<AddApproveViewController*>(t.nav()->topViewController());
            QVERIFY(form);
            QTest::mouseClick(form->typeButton(), Qt::LeftButton);
            auto* picker = qobject_cast<FlowViewController*>(t.nav()->topViewController());
            QVERIFY(picker);
            // The flow picker is expected to offer three flows; the first is chosen and the picker
            // pops back to the form.
            QTRY_VERIFY(idle() && picker->tableView()->numberOfRowsInSection(0) == 3);
            picker->tableView()->selectRowAtIndexPath({0, 0});
            QTRY_COMPARE(t.nav()->topViewController(), form);
            // A solid-colour image is offered as the only album image. The add button then opens
            // the sheet whose album option adds it to the grid.
            QImage shot(160, 120, QImage::Format_RGB32);
            shot.fill(Qt::darkCyan);
            photos.setAlbumImages({shot});
            QTest::mouseClick(form->photoGrid()->addButton(), Qt::LeftButton);
            QVERIFY(t.pressAlertButton("从手机选择"));
            QTRY_COMPARE(form->photoGrid()->count(), 1);
            form->textField()->setText("更换消防栓");
            // Submitting returns to my-approvals, where the new approval must appear as in
            // progress.
            form->submitAction();
            QTRY_COMPARE(t.nav()->topViewController(), mine);
            QTRY_VERIFY(idle() && rowTexts(mine->tableView()).contains("更换消防栓|审批中"));
            PhotoPicker::setTestSource(nullptr);
        }
        signInAs(m_server, "13900000003");
        {
            ScreenTest t;
            auto* list = new ApproveListViewController;
            t.push(list);
            QTRY_VERIFY(idle() && rowOf(list->tableView(), "更换消防栓") >= 0);
            list->tableView()->selectRowAtIndexPath({0, rowOf(list->tableView(), "更换消防栓")});
            auto* detail = qobject_cast<ApproveDetailViewController*>(t.nav()->topViewController());
            // The detail has one node row. Its visible agree button shows this account can act on
            // that node, and the head shows the one submitted photo.
            QTRY_VERIFY(idle() && detail->tableView()->numberOfRowsInSection(0) == 1);
            QCOMPARE(detail->headView()->imageArray().size(), 1);
            QVERIFY(!nodeCell(detail, 0)->agreeBtn()->isHidden());
        }

        // The manager refuses the worker's purchase with a message; the worker resubmits it with its photo
        // replaced, and the manager agrees.
        signInAs(m_server, "13900000003");
        {
            ScreenTest t;
            auto* list = new ApproveListViewController;
            t.push(list);
            QTRY_VERIFY(idle() && rowOf(list->tableView(), "更换消防栓") >= 0);
            list->tableView()->selectRowAtIndexPath({0, rowOf(list->tableView(), "更换消防栓")});
            auto* detail = qobject_cast<ApproveDetailViewController*>(t.nav()->topViewController());
            QVERIFY(detail);
            QTRY_VERIFY(idle() && detail->tableView()->numberOfRowsInSection(0) == 1);
            QCOMPARE(detail->headView()->nameLabel()->text(), QStringLiteral("赵师傅"));

            detail->inputView()->textField()->setText("请补充三家报价单");
            detail->inputView()->send();
            // The sent message adds a second section to the detail.
            QTRY_VERIFY(idle() && detail->tableView()->numberOfSections() == 2);

            // Refusing takes a confirm step. The head then shows the refused status, the node's
            // refuse button hides and the names label marks the refusal.
            QTest::mouseClick(nodeCell(detail, 0)->refureBtn(), Qt::LeftButton);
            QVERIFY(t.pressAlertButton("确定"));
            QTRY_COMPARE(detail->headView()->statusLabel()->text(), QStringLiteral("审批不通过"));
            QTRY_VERIFY(idle());
            QVERIFY(nodeCell(detail, 0)->refureBtn()->isHidden());
            QVERIFY(nodeCell(detail, 0)->userNamesLabel()->text().contains(QStringLiteral("(拒绝)")));
            t.shot("office_demo_refused");

            // Back on the list, the refused approval has left "未处理" and shows under "已处理".
            t.nav()->pop(false);
            QTRY_VERIFY(idle() && rowOf(list->tableView(), "更换消防栓") < 0);
            list->typeItemView()->setSelectIndex(1);
            QTRY_VERIFY(idle() && rowTexts(list->tableView()).contains("更换消防栓|审批不通过"));
        }

        // The worker finds it refused with the message, and agrees to the manager's leave at both nodes.
        signInAs(m_server, "13900000001");
        {
            ScreenTest t;
            auto* mine = new MyApproveListViewController;
            t.push(mine);
            QTRY_VERIFY(idle() && rowTexts(mine->tableView()).contains("更换消防栓|审批不通过"));
            mine->tableView()->selectRowAtIndexPath({0, rowOf(mine->tableView(), "更换消防栓")});
            auto* myDetail = qobject_cast<MyApproveDetailViewController*>(t.nav()->topViewController());
            QVERIFY(myDetail);
            // The second section holds the messages, and the last one must be the manager's text.
            QTRY_VERIFY(idle() && myDetail->tableView()->numberOfSections() == 2);
            QVERIFY(myDetail->replysArray().last().toObject().value("AuditMes").toString() ==
                    "请补充三家报价单");
            QVERIFY(myDetail->rightButton());
            // The right button on a refused approval opens the modify form, already filled with
            // the stored photo.
            QTest::mouseClick(myDetail->rightButton(), Qt::LeftButton);
            auto* form = qobject_cast<ModifyApproveViewController*>(t.nav()->topViewController());
            QVERIFY(form);
            QTRY_COMPARE(form->photoGrid()->count(), 1);
            firstPicId = form->photoGrid()->infoAt(0).value("PicID").toInt();
            QVERIFY(firstPicId > 0);
            PhotoPickerTestSource photos;
            PhotoPicker::setTestSource(&photos);
            // The photo is opened in the viewer and deleted from there, which returns to the form
            // with an empty grid before the new photo is added.
            form->photoGrid()->goToDetail(0);
            auto* viewer = qobject_cast<ImageDetailViewController*>(t.nav()->topViewController());
            QVERIFY(viewer);
            viewer->deleteAction();
            QTRY_COMPARE(t.nav()->topViewController(), form);
            QImage shot(160, 120, QImage::Format_RGB32);
            shot.fill(Qt::darkYellow);
            photos.setAlbumImages({shot});
            QTest::mouseClick(form->photoGrid()->addButton(), Qt::LeftButton);
            QVERIFY(t.pressAlertButton("从手机选择"));
            QTRY_COMPARE(form->photoGrid()->count(), 1);
            form->textView()->setPlainText("已附三家报价单");
            form->submitAction();
            QTRY_COMPARE(t.nav()->topViewController(), mine);
            QTRY_VERIFY(idle() && rowTexts(mine->tableView()).contains("更换消防栓|审批中"));
            PhotoPicker::setTestSource(nullptr);

            // The approver list is pushed on the same navigation stack to reach the manager's
            // leave approval.
            auto* list = new ApproveListViewController;
            t.push(list);
            QTRY_VERIFY(idle() && rowOf(list->tableView(), "年假三天") >= 0);
            list->tableView()->selectRowAtIndexPath({0, rowOf(list->tableView(), "年假三天")});
            auto* detail = qobject_cast<ApproveDetailViewController*>(t.nav()->topViewController());
            QTRY_VERIFY(idle() && detail->tableView()->numberOfRowsInSection(0) == 2);
            // The nodes are agreed in order. Each pass first waits for that node's agree button to
            // appear and ends once the button hides, so the second node is only pressed after the
            // first has been accepted.
            for (int node = 0; node < 2; ++node) {
                QTRY_VERIFY(!nodeCell(detail, node)->agreeBtn()->isHidden());
                QTest::mouseClick(nodeCell(detail, node)->agreeBtn(), Qt::LeftButton);
                QVERIFY(t.pressAlertButton("确定"));
                QTRY_VERIFY(idle() && nodeCell(detail, node)->agreeBtn()->isHidden());
            }
            QTRY_COMPARE(detail->headView()->statusLabel()->text(), QStringLiteral("审批通过"));
        }

        // The manager sees the leave approved, and agrees to the resubmitted approval with its new photo.
        signInAs(m_server, "13900000003");
        {
            ScreenTest t;
            auto* mine = new MyApproveListViewController;
            t.push(mine);
            QTRY_VERIFY(idle() && rowTexts(mine->tableView()).contains("年假三天|审批通过"));
            // The approver list is pushed above my-approvals to open the resubmitted approval.
            auto* list = new ApproveListViewController;
            t.push(list);
            QTRY_VERIFY(idle() && rowOf(list->tableView(), "更换消防栓") >= 0);
            list->tableView()->selectRowAtIndexPath({0, rowOf(list->tableView(), "更换消防栓")});
            auto* detail = qobject_cast<ApproveDetailViewController*>(t.nav()->topViewController());
            QTRY_VERIFY(idle() && detail->tableView()->numberOfRowsInSection(0) == 1);
            QCOMPARE(detail->headView()->descLabel()->text(), QStringLiteral("已附三家报价单"));
            QCOMPARE(detail->headView()->imageArray().size(), 1);
            // The first PicList entry must carry a different PicID, proving the replacement photo
            // was stored instead of the deleted one.
            QVERIFY(detail->headView()
                        ->dataInfo()
                        .value("PicList")
                        .toArray()
                        .first()
                        .toObject()
                        .value("PicID")
                        .toInt() != firstPicId);
            QTest::mouseClick(nodeCell(detail, 0)->agreeBtn(), Qt::LeftButton);
            QVERIFY(t.pressAlertButton("确定"));
            QTRY_COMPARE(detail->headView()->statusLabel()->text(), QStringLiteral("审批通过"));
            QTRY_VERIFY(idle());
        }
    }
};

QTEST_MAIN(TestDemoApprovals)
#include "tst_demoapprovals.moc"
