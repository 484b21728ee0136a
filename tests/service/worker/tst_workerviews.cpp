/*
 * Tests three of the worker's views, each hosted on a HostScreen that init pushes: the order head,
 * the photo strip of the completion form and the arrival panel. The head tests fill in an order
 * row and check the labels, the three step buttons, the photo viewer, the remark alert and the
 * grid of order photos. The strip and panel tests add photos directly or through
 * PhotoPickerTestSource's camera, then check layout positions, the add button, the frame-update
 * callback and the record the panel hands back. DatePanel's clock is pinned to m_now, so the time
 * the panel takes as "now" is the same in every test.
 */
#include "Common/views/ImageDetailViewController.h"
#include "Common/views/ImageListViewController.h"
#include "Common/views/PlaceholderTextView.h"
#include "Common/views/SuperViewController.h"
#include "platform/Alert.h"
#include "platform/DatePanel.h"
#include "platform/MainScreen.h"
#include "platform/NavigationController.h"
#include "platform/PhotoPicker.h"
#include "platform/PhotoPickerTestSource.h"
#include "platform/ProgressHud.h"
#include "service/worker/SelectImagePartView.h"
#include "service/worker/SelectImageView.h"
#include "service/worker/WXDetailHeadView.h"
#include "tests/service/worker/WorkerFixture.h"
#include "tests/support/ScreenTest.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace ServiceFixture;
using namespace WorkerFixture;

namespace {
// A screen hosting one of the worker's views, as the completion form and the order detail do.
class HostScreen : public SuperViewController
{
    Q_OBJECT
protected:
    // Calls the base first, then sets the title that the hosted views appear under.
    void viewDidLoad() override
    {
        SuperViewController::viewDidLoad();
        setTitle(QStringLiteral("报修单详情"));
    }
};

// The position relative to the parent view, which is what the expected points are given in.
QPoint topLeft(QWidget* widget)
{
    return widget->pos();
}
} // namespace

// The worker's order head, the photo strip of the completion form and the arrival panel.
class TestWorkerViews : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScreenTest> m_t;
    HostScreen* m_host = nullptr;
    // The panel records this as "2026-12-08 15:42": the seconds are dropped.
    QDateTime m_now = QDateTime(QDate(2026, 12, 8), QTime(15, 42, 37));

    SelectImagePartView* strip(int* updates = nullptr)
    {
        // Screen-wide and 114 high to begin with, as long as it holds three photos or fewer.
        auto* view = new SelectImagePartView(QRect(0, 0, MainScreen::width, 114), m_host);
        view->setVc(m_host);
        // Counts each call to the frame-update block; a null pointer just ignores the calls.
        view->setUpdateFrameBlock([updates] {
            if (updates)
                ++*updates;
        });
        view->show();
        return view;
    }

    SelectImageView* panel(QList<SelectImageView::Record>* records = nullptr)
    {
        // Starts just below the host's bottom edge; panelNeedsATime shows it ends up flush with
        // that edge.
        auto* view = new SelectImageView(QRect(0, m_host->height(), m_host->width(), 420), m_host);
        view->setVc(m_host);
        view->setFinishBlock([records](const SelectImageView::Record& record) {
            if (records)
                records->append(record);
        });
        view->show();
        return view;
    }

private slots:
    void initTestCase()
    {
        setUpProgram();
        // Set once for the whole run; the lambda reads m_now through this.
        DatePanel::setClock([this] { return m_now; });
    }
    void init()
    {
        signInWorker();
        m_t = std::make_unique<ScreenTest>();
        m_host = new HostScreen;
        m_t->push(m_host);
    }
    void cleanup()
    {
        m_t.reset();
        QVERIFY(finish());
    }

    // --- Head

    void headShowsTheOrderAndTheWorkersTimes()
    {
        // orderRow supplies the name, phone, address, content and expected time; this row
        // overrides the submit, actual-arrival and expected-completion times.
        QJsonObject row = orderRow(42, 4);
        row["UserSubmitTime"] = "2026-12-06 08:45";
        row["ActualReachTime"] = "2026-12-08 09:40";
        row["ExpectCompleteTime"] = "2026-12-08 16:00";
        WXDetailHeadView head;
        head.updateWithInfo(row);
        QCOMPARE(head.timeLabel()->text(), QString("2026-12-06 08:45"));
        QCOMPARE(head.nameLabel()->text(), QString("王建国"));
        QCOMPARE(head.phoneLabel()->text(), QString("13800000001"));
        QCOMPARE(head.addressLabel()->text(), QString("翠湖花园3号楼2单元"));
        QCOMPARE(head.idLabel()->text(), QString("42"));
        QCOMPARE(head.yiJiLabel()->text(), QString("2026-12-08 09:30"));
        QCOMPARE(head.shiJiLabel()->text(), QString("2026-12-08 09:40"));
        QCOMPARE(head.repeatArriveTimeLabel()->text(), QString("2026-12-08 16:00"));
        QCOMPARE(head.contentLabel()->text(), QString("厨房水管漏水"));
        // Without photos the view ends 10 points under the description.
        QCOMPARE(head.height(), head.contentLabel()->y() + head.contentLabel()->height() + 10);
        QCOMPARE(head.imageView()->height(), head.height());

        // With status 3 and an empty expected time, the actual-arrival label shows the placeholder
        // and the other two time labels stay empty.
        QJsonObject empty = orderRow(43, 3);
        empty["ExpectReachTime"] = "";
        WXDetailHeadView fresh;
        fresh.updateWithInfo(empty);
        QCOMPARE(fresh.shiJiLabel()->text(), QString("未填写"));
        QCOMPARE(fresh.yiJiLabel()->text(), QString());
        QCOMPARE(fresh.repeatArriveTimeLabel()->text(), QString());
    }

    void headStepButtonsFollowTheirOwnPhotos_data()
    {
        QTest::addColumn<QString>("reachPic");
        QTest::addColumn<QString>("completePic");
        QTest::addColumn<QString>("remarks");
        QTest::addColumn<bool>("sign");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<bool>("remark");
        QTest::newRow("nothing") << ""
                                 << ""
                                 << "" << false << false << false;
        // Photo fields are '#'-separated and may end with '#'; a lone "#" counts as no photo. Each
        // button follows only its own field.
        QTest::newRow("two arrival photos") << "upload/a1.jpg#upload/a2.jpg#"
                                            << ""
                                            << "" << true << false << false;
        QTest::newRow("completion photo and remark") << ""
                                                     << "upload/c1.jpg"
                                                     << "换了阀门" << false << true << true;
        QTest::newRow("only a hash") << "#"
                                     << "#"
                                     << "" << false << false << false;
    }

    void headStepButtonsFollowTheirOwnPhotos()
    {
        QFETCH(QString, reachPic);
        QFETCH(QString, completePic);
        QFETCH(QString, remarks);
        QFETCH(bool, sign);
        QFETCH(bool, complete);
        QFETCH(bool, remark);
        QJsonObject row = orderRow(42, 4);
        row["ActualReachPic"] = reachPic;
        row["CompletePic"] = completePic;
        row["Remarks"] = remarks;
        auto* head = new WXDetailHeadView(m_host);
        head->updateWithInfo(row);
        // isHidden reads the view's own flag, so the check works even though this head is never
        // shown on screen.
        QCOMPARE(!head->signBtn()->isHidden(), sign);
        QCOMPARE(!head->comPleteSignBtn()->isHidden(), complete);
        QCOMPARE(!head->remarkBtn()->isHidden(), remark);
    }

    void headOpensArrivalPhotosOrSaysThereAreNone()
    {
        QJsonObject row = orderRow(42, 4);
        row["ActualReachPic"] = "upload/a1.jpg#upload/a2.jpg#";
        auto* head = new WXDetailHeadView(m_host);
        head->setNavC(m_t->nav());
        head->updateWithInfo(row);
        // Splits the field into two paths, dropping the empty segment after the trailing '#', and
        // pushes the viewer on the navigation set by setNavC.
        head->arrivePic();
        auto* viewer = qobject_cast<ImageListViewController*>(m_t->nav()->topViewController());
        QVERIFY(viewer);
        QCOMPARE(viewer->imageArray(), QStringList({"upload/a1.jpg", "upload/a2.jpg"}));
        m_t->nav()->pop(false);

        // With no completion photos nothing is pushed and a message appears instead.
        head->completePic();
        QCOMPARE(m_t->nav()->topViewController(), m_host);
        QCOMPARE(ProgressHud::text(), QString("维修人员未添加图片"));
    }

    void headRemarkWithoutTextSaysSo()
    {
        auto* head = new WXDetailHeadView(m_host);
        head->updateWithInfo(orderRow(42, 4));
        head->showRemark();
        Alert* alert = m_t->waitForAlert();
        QVERIFY(alert);
        QCOMPARE(alert->message(), QString("无备注"));
        QCOMPARE(alert->buttonTitles(), QStringList({"好的"}));
        // Presses the single button so the alert does not stay open into cleanup.
        QVERIFY(m_t->pressAlertButton("好的"));
    }

    void headLaysFivePhotosInTwoRows()
    {
        QJsonObject row = orderRow(42, 4);
        row["ServicePic"] = "p/0.jpg#p/1.jpg#p/2.jpg#p/3.jpg#p/4.jpg#";
        WXDetailHeadView head;
        head.updateWithInfo(row);
        QCOMPARE(head.imageArray().size(), 5);
        // Photos 0 to 3 share a row, and photo 4 starts a second row at the first column.
        QCOMPARE(head.imageArray().at(3)->y(), head.imageArray().at(0)->y());
        QVERIFY(head.imageArray().at(4)->y() > head.imageArray().at(3)->y());
        QCOMPARE(head.imageArray().at(4)->x(), head.imageArray().at(0)->x());
    }

    // --- Strip

    void stripHeightByPhotos_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("addShown");
        QTest::addColumn<QPoint>("addAt");
        // The first row's slots step 78 points from x 8: the add button sits at 86 after one photo
        // and at 242 after three. Four photos start a second row at y 114 and grow the strip to
        // 192. The empty strip places the button at (5, 28).
        QTest::newRow("none") << 0 << 114 << true << QPoint(5, 28);
        QTest::newRow("one") << 1 << 114 << true << QPoint(86, 36);
        QTest::newRow("three") << 3 << 114 << true << QPoint(242, 36);
        QTest::newRow("four: a second row") << 4 << 192 << true << QPoint(8, 114);
        // Eight photos fill both rows, so the add button is hidden.
        QTest::newRow("eight: full") << 8 << 192 << false << QPoint();
    }

    void stripHeightByPhotos()
    {
        QFETCH(int, count);
        QFETCH(int, height);
        QFETCH(bool, addShown);
        QFETCH(QPoint, addAt);
        int updates = 0;
        SelectImagePartView* view = strip(&updates);
        view->addPhotos(photos(count));
        QCOMPARE(view->imageArray().size(), count);
        QCOMPARE(view->height(), height);
        // The separator always takes the strip's last pixel row.
        QCOMPARE(view->separator()->y(), height - 1);
        QCOMPARE(!view->addButton()->isHidden(), addShown);
        if (addShown)
            QCOMPARE(topLeft(view->addButton()), addAt);
        // Adding photos fires the frame block once; adding none fires it never.
        QCOMPARE(updates, count > 0 ? 1 : 0);
        QCOMPARE(view->hintLabel()->text(), QString("提示：请拍照签到"));
        if (count == 8)
            m_t->shot("service_worker_strip_full");
    }

    void stripDeletionInTheViewerFreesTheLastSlot()
    {
        int updates = 0;
        SelectImagePartView* view = strip(&updates);
        view->addPhotos(photos(8));
        // Tapping the third photo opens the detail viewer; calling its callBlock with 2 stands for
        // deleting that photo there.
        QTest::mouseClick(view->imageArray().at(2), Qt::LeftButton);
        auto* viewer = qobject_cast<ImageDetailViewController*>(m_t->nav()->topViewController());
        QVERIFY(viewer);
        viewer->callBlock()(2);
        QCOMPARE(view->imageArray().size(), 7);
        QVERIFY(!view->addButton()->isHidden());
        // Seven photos free the fourth slot of the second row at (242, 114), and the deletion
        // fires the frame block a second time.
        QCOMPARE(topLeft(view->addButton()), QPoint(242, 114));
        QCOMPARE(updates, 2);
    }

    void stripTakesPhotosFromTheCameraOrSaysThereIsNone()
    {
        PhotoPickerTestSource source;
        source.setCameraFrames({numbered(1)});
        SelectImagePartView* view = strip();
        QTest::mouseClick(view->addButton(), Qt::LeftButton);
        QVERIFY(!Alert::current()); // the camera only: no album choice
        // Retried until the camera is ready to take the frame.
        QTRY_VERIFY(source.pressShutter());
        QTRY_COMPARE(view->imageArray().size(), 1);

        source.setCameraAvailable(false);
        QTest::mouseClick(view->addButton(), Qt::LeftButton);
        // With no camera an error message appears and the photo count stays at 1.
        QTRY_COMPARE(ProgressHud::text(), PhotoPicker::noCameraMessage());
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Error);
        QCOMPARE(view->imageArray().size(), 1);
    }

    // --- Arrival panel

    void panelNeedsATime()
    {
        QList<SelectImageView::Record> records;
        SelectImageView* view = panel(&records);
        QCOMPARE(view->y() + view->height(), m_host->height());
        QCOMPARE(view->timeButton()->text(), QString("  预计完成时间：点击选择"));
        // Submitting without a time only shows a message: nothing is recorded and the panel stays.
        QTest::mouseClick(view->submitButton(), Qt::LeftButton);
        QCOMPARE(ProgressHud::text(), QString("请选择完成时间"));
        QVERIFY(records.isEmpty());
        QVERIFY(view->isVisible());
    }

    void panelUntouchedButTimedGivesNoPhotosAndAnEmptyRemark()
    {
        QList<SelectImageView::Record> records;
        QPointer<SelectImageView> view = panel(&records);
        QTest::mouseClick(view->timeButton(), Qt::LeftButton);
        DatePanel* sheet = view->datePickerContentView();
        QVERIFY(sheet);
        // The date sheet opens flush with the panel's bottom.
        QCOMPARE(sheet->y() + sheet->height(), view->height());
        // "确定" without turning the wheel takes now, to the minute.
        QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
        QCOMPARE(view->arriveTime(), QString("2026-12-08 15:42"));
        QCOMPARE(view->timeButton()->text(), QString("  预计完成时间：2026-12-08 15:42"));
        // After "确定" the sheet moves to the panel's bottom edge, out of sight.
        QCOMPARE(sheet->y(), view->height());
        QTest::mouseClick(view->submitButton(), Qt::LeftButton);
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().time, QString("2026-12-08 15:42"));
        QCOMPARE(records.first().remark, QString(""));
        // The remark is an empty string and not a null QString.
        QVERIFY(!records.first().remark.isNull());
        QVERIFY(records.first().images.isEmpty());
        // The QPointer clears itself once the panel deletes itself.
        QTRY_VERIFY(!view); // slid away and removed
    }

    void panelNinthPhotoHidesTheAddButtonAndKeepsSubmitClear()
    {
        SelectImageView* view = panel();
        view->grid()->addPhotos(photos(8));
        QVERIFY(!view->addButton()->isHidden());
        // A ninth photo reaches the limit and hides the add button.
        view->grid()->addPhotos(photos(1));
        QCOMPARE(view->imageArray().size(), 9);
        QVERIFY(view->addButton()->isHidden());
        // The third row stays above "提交", and the panel still ends at the screen's bottom.
        QVERIFY(view->imageArray().last()->y() + 70 <= view->submitButton()->y());
        // The panel grows upward for the third row and keeps its bottom at the host's bottom.
        QCOMPARE(view->y() + view->height(), m_host->height());
        view->textView()->setPlainText(QStringLiteral("已到现场，开始检修"));
        QTest::mouseClick(view->timeButton(), Qt::LeftButton);
        QTest::mouseClick(view->datePickerContentView()->okButton(), Qt::LeftButton);
        m_t->shot("service_worker_arrival_panel_photos");
    }

    void panelCameraPhotoJoinsTheRecord()
    {
        PhotoPickerTestSource source;
        source.setCameraFrames({numbered(3)});
        QList<SelectImageView::Record> records;
        SelectImageView* view = panel(&records);
        QTest::mouseClick(view->addButton(), Qt::LeftButton);
        QTRY_VERIFY(source.pressShutter());
        QTRY_COMPARE(view->imageArray().size(), 1);
        view->textView()->setFocus();
        view->textView()->insertPlainText(QStringLiteral("门锁"));
        // Return inserts a newline instead of submitting, and the record keeps that newline as it
        // stands.
        QTest::keyClick(view->textView(), Qt::Key_Return);
        QCOMPARE(view->textView()->toPlainText(), QString("门锁\n"));
        QTest::mouseClick(view->timeButton(), Qt::LeftButton);
        QTest::mouseClick(view->datePickerContentView()->okButton(), Qt::LeftButton);
        QTest::mouseClick(view->submitButton(), Qt::LeftButton);
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().images.size(), 1);
        QCOMPARE(records.first().remark, QString("门锁\n"));
    }
};

QTEST_MAIN(TestWorkerViews)
#include "tst_workerviews.moc"
