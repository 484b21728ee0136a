/*
 * Checks the request head views: the resident content view and the staff head view are both filled
 * from one request row by updateWithInfo, and the test reads back their geometry, labels and
 * button visibility. The photo row sits under the description label and grows by one row for every
 * four squares. The view's height, the materials block and the image view follow from that row.
 * Filling again must replace the old row rather than add another. The last two tests tap the
 * thumbnails and step buttons and read what is pushed, the alert or the dialer address.
 */
#include "Common/views/ImageDetailViewController.h"
#include "Common/views/ImageListViewController.h"
#include "Common/views/PhotoPageView.h"
#include "platform/Alert.h"
#include "platform/ImageLoader.h"
#include "platform/ImageView.h"
#include "platform/Images.h"
#include "platform/NavigationController.h"
#include "service/shared/PhotoRow.h"
#include "service/shared/RepairReportContentView.h"
#include "service/shared/RepairReportHeadView.h"
#include "tests/service/ServiceFixture.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/ScreenTest.h"
#include "tests/support/Screenshot.h"
#include "tests/support/StyleSheetCheck.h"
#include "tests/support/TestImages.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace ServiceFixture;

namespace {
// Builds '#'-joined paths, each followed by '#', e.g. 2 gives upload/s/p0.jpg#upload/s/p1.jpg#.
// The trailing '#' must not count as a photo, because the tests expect exactly count squares.
QString picList(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("upload/s/p%1.jpg#").arg(i);
    return text;
}

// The description label's bottom plus a 10-point margin: the height of a view with no photos.
int contentEnd(RequestHeadView* view)
{
    return view->contentLabel()->y() + view->contentLabel()->height() + 10;
}
} // namespace

// The head views of the request details: the photo row under the description, the step-photo and remark
// buttons by the record's times, the staff materials block, and the actions behind the buttons.
class TestHeadViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpProgram(); }
    void init()
    {
        ImageLoader::shared().clearMemoryCache();
        signInResident();
    }
    void cleanup() { QVERIFY(finish()); }

    void photoRowGeometry_data()
    {
        QTest::addColumn<bool>("staff");
        QTest::addColumn<int>("photos");
        QTest::addColumn<int>("rowHeight"); // the row's height in whole points; 0: no row
        QTest::newRow("resident, none") << false << 0 << 0;
        // Four squares per row, each row 79 points: 83 for one row, 162 for two, 241 for three
        // (nine photos).
        QTest::newRow("resident, one") << false << 1 << 83;
        QTest::newRow("resident, four") << false << 4 << 83;
        QTest::newRow("resident, five") << false << 5 << 162;
        QTest::newRow("resident, nine") << false << 9 << 241;
        QTest::newRow("staff, five") << true << 5 << 162;
    }

    void photoRowGeometry()
    {
        QFETCH(bool, staff);
        QFETCH(int, photos);
        QFETCH(int, rowHeight);
        // Both head types share the RequestHeadView base, so one test checks both; the cast gives
        // the two branches a common type.
        std::unique_ptr<RequestHeadView> view(staff ? static_cast<RequestHeadView*>(new RepairReportHeadView)
                                                    : new RepairReportContentView);
        // All the geometry below assumes this 320-point width.
        QCOMPARE(view->width(), 320);
        QJsonObject row = requestRow(31, 2);
        row["ServicePic"] = picList(photos);
        view->updateWithInfo(row);

        QCOMPARE(view->imageArray().size(), photos);
        if (photos == 0) {
            QVERIFY(!view->photoRow());
            QCOMPARE(view->height(), contentEnd(view.get()));
        } else {
            PhotoRow* photoRow = view->photoRow();
            // The row starts 5 points above contentEnd, that is 5 below the label.
            QCOMPARE(photoRow->y(), contentEnd(view.get()) - 5);
            QCOMPARE(photoRow->height(), rowHeight);
            // View height is the row's top plus its height plus a 10-point bottom margin.
            QCOMPARE(view->height(), photoRow->y() + rowHeight + 10);
            // Gap 4.8 at width 320: columns at 4.8, 83.6, 162.4, 241.2; rows at 9.8, 88.6, 167.4.
            QCOMPARE(view->imageArray().at(0)->geometry(), QRect(5, 10, 74, 74));
            if (photos >= 4)
                QCOMPARE(view->imageArray().at(3)->geometry(), QRect(241, 10, 74, 74));
            if (photos >= 5)
                QCOMPARE(view->imageArray().at(4)->geometry(), QRect(5, 89, 74, 74));
            if (photos == 9)
                QCOMPARE(view->imageArray().at(8)->geometry(), QRect(5, 167, 74, 74));
            // The photos carry no sheet each: a style pass apiece would delay a detail with many photos.
            const QStringList styledOneByOne = widgetsStyledOneByOne(view.get());
            QVERIFY2(styledOneByOne.isEmpty(), qPrintable(styledOneByOne.join(QLatin1Char('\n'))));
        }
        // The image view behind the head is kept exactly as tall as the view.
        QCOMPARE(view->imageView()->height(), view->height());
    }

    void refillKeepsOnlyTheLastRow()
    {
        RepairReportContentView view;
        QJsonObject row = requestRow(31, 2);
        row["ServicePic"] = picList(2);
        view.updateWithInfo(row);
        // ServicePic given as a JSON array instead of a '#' string must also be read as three
        // photos.
        row["ServicePic"] = QJsonArray{"upload/s/a.jpg", "upload/s/b.jpg", "upload/s/c.jpg"};
        row["ServiceContent"] = "厨房水管漏水，已经两天了，请尽快派人来看看。楼下邻居也说天花板有水渍。";
        view.updateWithInfo(row);
        QCOMPARE(view.imageArray().size(), 3);
        // An old row left in place after refilling would make this two.
        QCOMPARE(view.findChildren<PhotoRow*>().size(), 1);
        QCOMPARE(view.findChildren<QPushButton*>().size(), 3 + 3); // three thumbnails, three step buttons
        QCOMPARE(view.photoRow()->y(), contentEnd(&view) - 5);
        // An empty string removes the row, and the height falls back to contentEnd.
        row["ServicePic"] = "";
        view.updateWithInfo(row);
        QVERIFY(view.findChildren<PhotoRow*>().isEmpty());
        QCOMPARE(view.height(), contentEnd(&view));
    }

    void buttonsFollowTheTimes_data()
    {
        QTest::addColumn<QString>("reach");
        QTest::addColumn<QString>("complete");
        QTest::addColumn<QString>("remarks");
        QTest::newRow("nothing yet") << ""
                                     << ""
                                     << "";
        QTest::newRow("arrived") << "2026-12-03 10:00"
                                 << ""
                                 << "";
        QTest::newRow("completed with remark") << "2026-12-03 10:00"
                                               << "2026-12-03 12:00"
                                               << "换了阀门";
    }

    void buttonsFollowTheTimes()
    {
        QFETCH(QString, reach);
        QFETCH(QString, complete);
        QFETCH(QString, remarks);
        QJsonObject row = requestRow(31, 4);
        row["ActualReachTime"] = reach;
        row["CompleteTime"] = complete;
        row["Remarks"] = remarks;
        RepairReportContentView resident;
        resident.updateWithInfo(row);
        // Each step button shows only when its time or remark text is non-empty; isVisibleTo is
        // used because the view is never shown.
        QCOMPARE(resident.arrivePicButton()->isVisibleTo(&resident), !reach.isEmpty());
        QCOMPARE(resident.completePicButton()->isVisibleTo(&resident), !complete.isEmpty());
        QCOMPARE(resident.remarkButton()->isVisibleTo(&resident), !remarks.isEmpty());
        // An empty reach time shows the placeholder text instead of the time.
        QCOMPARE(resident.shiJiArriveTimeLabel()->text(), reach.isEmpty() ? QString("未填写") : reach);
        QCOMPARE(resident.repairManNameLabel()->text(), QString("未填写"));
        // The same row through the staff view, whose buttons go by other names.
        RepairReportHeadView staff;
        staff.updateWithInfo(row);
        QCOMPARE(staff.signBtn()->isVisibleTo(&staff), !reach.isEmpty());
        QCOMPARE(staff.comPleteSignBtn()->isVisibleTo(&staff), !complete.isEmpty());
        QCOMPARE(staff.remarkBtn()->isVisibleTo(&staff), !remarks.isEmpty());
        QCOMPARE(staff.weiXiuTypeLabel()->text(), QString("未填写"));
    }

    void codesShowEmptyOutsideTheirTables()
    {
        QJsonObject row = requestRow(31, 8);
        // State 8, Satisfied 4 and IsTimely 2 lie outside their tables, so those labels stay
        // empty, while service type 0 shows the placeholder.
        row["Satisfied"] = 4;
        row["IsTimely"] = 2;
        row["ServiceType"] = 0;
        RepairReportHeadView staff;
        staff.updateWithInfo(row);
        QCOMPARE(staff.statusLabel()->text(), QString());
        QCOMPARE(staff.manYiLabel()->text(), QString());
        QCOMPARE(staff.jiShiLabel()->text(), QString());
        QCOMPARE(staff.serviceTypeLabel()->text(), QString("未填写"));
        // A row that lacks both reads them as 0.
        row.remove("Satisfied");
        row.remove("IsTimely");
        RepairReportContentView resident;
        resident.updateWithInfo(row);
        // A value of 0 maps to the not-rated and not-timely texts in the resident view.
        QCOMPARE(resident.manYiLabel()->text(), QString("未评价"));
        QCOMPARE(resident.jiShiLabel()->text(), QString("不及时"));
    }

    void materialsBlock()
    {
        RepairReportHeadView view;
        QJsonObject row = requestRow(31, 6);
        row["ServicePic"] = picList(1);
        row["list_UserServiceRepairCost"] = QJsonArray{material("阀门", 2, 3.5)};
        row["TotalCost"] = 37;
        view.updateWithInfo(row);
        QVERIFY(view.materialsBlock());
        // The block starts 10 points below the photo row.
        const int top = view.photoRow()->y() + view.photoRow()->height() + 10;
        QCOMPARE(view.materialsBlock()->y(), top);
        QCOMPARE(view.materialLabels().size(), 1);
        // The line total is quantity times unit price, 2 × 3.5 = 7.0, shown with one decimal; the
        // unit price keeps its own form.
        QCOMPARE(view.materialLabels().at(0)->text(),
                 QString("材料名称：阀门   数量：2   单价：3.5   总价:7.0元   备注：无"));
        // The label sits 12 in and 25 down inside the block, 320 − 12 = 308 wide and 44 tall for
        // one material.
        QCOMPARE(view.materialLabels().at(0)->geometry(), QRect(12, 25, 308, 44));
        QCOMPARE(view.totalLabel()->text(), QString("总共37元"));
        // The view ends at the total line.
        QCOMPARE(view.height(), top + 25 + 44 + 20);
        // The block's bottom is the view's bottom.
        QCOMPARE(view.materialsBlock()->geometry().bottom() + 1, view.height());

        row.remove("list_UserServiceRepairCost");
        view.updateWithInfo(row);
        // Without the cost list, no block is made and the height returns to the photo row's end
        // plus its margin.
        QVERIFY(!view.materialsBlock());
        QCOMPARE(view.height(), top);
    }

    void thumbnailOpensTheViewerWithWhatItShows()
    {
        FixtureServer server;
        // A photo larger than its thumbnail: the row holds it at the button's pixels, the viewer in full.
        server.serveStatic("upload/s/p0.jpg", TestImages::filledPng(QSize(800, 600), QColor(52, 152, 219)),
                           "image/png");
        ScreenTest t;
        t.useServer(server);
        auto* view = new RepairReportContentView(t.root());
        view->setNavC(t.nav());
        QJsonObject row = requestRow(31, 2);
        // The second path is not served, so its square keeps the placeholder; the trailing '#'
        // adds no square.
        row["ServicePic"] = "upload/s/p0.jpg#upload/s/gone.jpg#";
        view->updateWithInfo(row);
        view->show();
        // Waited for, because the photo loads over HTTP.
        QTRY_COMPARE(view->photoRow()->shownImages().at(0).pixelColor(37, 37), QColor(52, 152, 219));
        QTRY_VERIFY(server.requestCount("upload/s/gone.jpg") == 1);
        QPushButton* thumbnail = view->imageArray().at(0);
        // The cache is keyed by device pixels, so the button's size is scaled by its pixel ratio.
        const QSize shown = thumbnail->size() * thumbnail->devicePixelRatioF();
        // The loader must hold the 800x600 photo scaled to the square's pixels, with aspect
        // ignored.
        QCOMPARE(ImageLoader::shared()
                     .cachedImage(server.url("upload/s/p0.jpg"), shown, Qt::IgnoreAspectRatio)
                     .size(),
                 shown);

        // Tapping the second square opens the viewer at index 1, with the images the row shows,
        // placeholder included.
        QTest::mouseClick(view->imageArray().at(1), Qt::LeftButton);
        auto* viewer = qobject_cast<ImageDetailViewController*>(t.nav()->topViewController());
        QVERIFY(viewer);
        QVERIFY(viewer->notDel());
        QCOMPARE(viewer->currentIndex(), 1);
        QCOMPARE(viewer->imageArray().size(), 2);
        // The first page starts with the row's scaled image.
        QCOMPARE(viewer->imageArray().at(0).pixelColor(37, 37), QColor(52, 152, 219));
        QCOMPARE(viewer->imageArray().at(1).pixelColor(2, 2),
                 imageNamed("defaultImg").toImage().pixelColor(2, 2));
        // The page beside the one shown gets the full photo; the missing one keeps what the row showed.
        QTRY_COMPARE(viewer->pages().at(0)->imageView()->image().size(), QSize(800, 600));
        QCOMPARE(viewer->pages().at(0)->imageView()->image().pixelColor(400, 300), QColor(52, 152, 219));
        QCOMPARE(viewer->pages().at(1)->imageView()->image().pixelColor(2, 2),
                 imageNamed("defaultImg").toImage().pixelColor(2, 2));
    }

    void stepPhotosRemarkAndCall()
    {
        ScreenTest t;
        auto* view = new RepairReportHeadView(t.root());
        view->setNavC(t.nav());
        QJsonObject row = requestRow(31, 5);
        row["ActualReachTime"] = "2026-12-03 10:00";
        // No reach photos: the sign button shows an error and pushes nothing.
        row["ActualReachPic"] = "";
        row["CompleteTime"] = "2026-12-03 12:00";
        // Two paths with a trailing '#', expected as a two-entry list.
        row["CompletePic"] = "upload/w/c1.jpg#upload/w/c2.jpg#";
        row["Remarks"] = "";
        // The number reaches the dialer with the space and the tag taken out.
        row["UserTel"] = "138-0000 0001<a>";
        view->updateWithInfo(row);
        view->show();

        QTest::mouseClick(view->signBtn(), Qt::LeftButton);
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Error);
        QCOMPARE(ProgressHud::text(), QString("维修人员未添加图片"));
        // Only the root screen is on the stack.
        QCOMPARE(t.nav()->count(), 1);

        QTest::mouseClick(view->comPleteSignBtn(), Qt::LeftButton);
        auto* list = qobject_cast<ImageListViewController*>(t.nav()->topViewController());
        QVERIFY(list);
        QCOMPARE(list->imageArray(), QStringList({"upload/w/c1.jpg", "upload/w/c2.jpg"}));
        t.nav()->pop(false);

        // An empty remark still opens an alert with one button.
        view->showRemark();
        Alert* alert = t.waitForAlert();
        QVERIFY(alert);
        QCOMPARE(alert->message(), QString("无备注"));
        QCOMPARE(alert->buttonTitles(), QStringList{"好的"});
        QVERIFY(t.pressAlertButton("好的"));

        // Cleared, so the check reads only this tap's address.
        PhoneDialer::clearLastAddress();
        QTest::mouseClick(view->callButton(), Qt::LeftButton);
        QCOMPARE(PhoneDialer::lastAddress(), QUrl("tel:138-00000001"));
    }
};

QTEST_MAIN(TestHeadViews)
#include "tst_headviews.moc"
