/*
 * Tests the two complaint header views: the resident's ComplainsContentView and the office's
 * ComplainHeadView, which the code treats as a ComplainsContentView. Each test builds a head with
 * makeHead, fills it through updateWithInfo from a row made by complaint(), and then reads the
 * head's labels, geometry and photo buttons. The photo tests depend on the fixed 320-point width
 * that makeHead sets. A fresh FixtureServer and ScreenTest are made in init for every test.
 * cleanup tears them down in a fixed order: the screen first, then the finish() check, then the
 * server.
 */
#include "Common/views/ImageDetailViewController.h"
#include "platform/NavigationController.h"
#include "platform/PhoneDialer.h"
#include "service/complaints/ComplainHeadView.h"
#include "service/complaints/ComplainsContentView.h"
#include "tests/service/ServiceFixture.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/ScreenTest.h"

#include <QPushButton>
#include <QSet>
#include <QtTest>

using namespace ServiceFixture;

namespace {
// Builds one complaint row on top of requestRow, with pics stored under ServicePic as given. That
// can be a string, a number or an array, so the tests can feed the heads every shape of that
// field.
QJsonObject complaint(const QJsonValue& pics)
{
    // The resident head's type label is expected to show 1024, the first number passed here, and
    // not the ServiceType set below.
    QJsonObject row = requestRow(1024, 1, QStringLiteral("楼下商铺夜间施工，噪音很大。"));
    row["ServiceType"] = 2;
    row["ServicePic"] = pics;
    row["HouseInfo"] = "翠湖花园3号楼2单元";
    row["UserName"] = "王建国";
    row["UserTel"] = "13800000001";
    return row;
}

// Makes count photo paths joined by '#' with a trailing '#'. For example, count 2 gives
// "upload/c/p0.jpg#upload/c/p1.jpg#", and count 0 gives "#" alone.
QString paths(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QStringLiteral("upload/c/p%1.jpg").arg(i);
    return list.join('#') + '#';
}

// Returns an unowned pointer that the caller must wrap or parent. Only the width is fixed, so
// every layout check below works against a known 320-point width.
ComplainsContentView* makeHead(bool staff)
{
    // The static_casts to ComplainHeadView later in this file are valid only because staff is true
    // for those calls.
    ComplainsContentView* head = staff ? new ComplainHeadView : new ComplainsContentView;
    head->resize(320, head->height());
    return head;
}
} // namespace

// The two complaint heads: what each shows, where each ends, and the photos under the text.
class TestComplainHeads : public QObject
{
    Q_OBJECT

    FixtureServer* m_server = nullptr;
    std::unique_ptr<ScreenTest> m_t;

private slots:
    void initTestCase() { setUpProgram(); }
    void init()
    {
        m_server = new FixtureServer;
        m_t = std::make_unique<ScreenTest>();
        m_t->useServer(*m_server);
    }
    void cleanup()
    {
        // The screen goes first, finish() is checked next, and the server is deleted last.
        m_t.reset();
        QVERIFY(finish());
        delete m_server;
    }

    void linesByReader()
    {
        std::unique_ptr<ComplainsContentView> resident(makeHead(false));
        resident->updateWithInfo(complaint(""));
        QCOMPARE(resident->timeLabel()->text(), QString("2026-12-01 09:30"));
        QCOMPARE(resident->typeLabel()->text(), QString("1024"));
        QCOMPARE(resident->contentLabel()->text(), QString("楼下商铺夜间施工，噪音很大。"));

        // The office head reuses typeLabel for the house text and adds a name, a phone and a
        // visible call button.
        std::unique_ptr<ComplainHeadView> staff(static_cast<ComplainHeadView*>(makeHead(true)));
        staff->updateWithInfo(complaint(""));
        QCOMPARE(staff->typeLabel()->text(), QString("翠湖花园3号楼2单元"));
        QCOMPARE(staff->nameLabel()->text(), QString("王建国"));
        QCOMPARE(staff->phoneLabel()->text(), QString("13800000001"));
        QVERIFY(!staff->callButton()->isHidden());
    }

    void endBelowTheText_data()
    {
        QTest::addColumn<bool>("staff");
        QTest::addColumn<QJsonValue>("pics");
        QTest::addColumn<int>("gap");
        // With no photos, the resident head ends 13 points below its text and the office head ends
        // 10 points below. The rows cover an empty string, a missing key, a number and an empty
        // array.
        QTest::newRow("resident, empty") << false << QJsonValue("") << 13;
        QTest::newRow("resident, missing") << false << QJsonValue(QJsonValue::Undefined) << 13;
        QTest::newRow("resident, not a text") << false << QJsonValue(7) << 13;
        QTest::newRow("staff, empty") << true << QJsonValue("") << 10;
        QTest::newRow("staff, empty list") << true << QJsonValue(QJsonArray()) << 10;
    }

    void endBelowTheText()
    {
        QFETCH(bool, staff);
        QFETCH(QJsonValue, pics);
        QFETCH(int, gap);
        QJsonObject row = complaint("");
        // An Undefined value in the table stands for a missing key, so the key is removed instead
        // of being set.
        if (pics.isUndefined())
            row.remove("ServicePic");
        else
            row["ServicePic"] = pics;
        std::unique_ptr<ComplainsContentView> head(makeHead(staff));
        head->updateWithInfo(row);
        QVERIFY(head->imageArray().isEmpty());
        // QRect::bottom() is inclusive, hence the +1. For example, a content label ending at y 99
        // gives a resident head 113 points tall.
        QCOMPARE(head->height(), head->contentLabel()->geometry().bottom() + 1 + gap);
        QCOMPARE(head->imageView()->height(), head->height());
    }

    void photosFourToARow_data()
    {
        QTest::addColumn<bool>("staff");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("perRow");
        QTest::newRow("resident, 9") << false << 9 << QList<int>{4, 4, 1};
        QTest::newRow("staff, 9") << true << 9 << QList<int>{4, 4, 1};
        QTest::newRow("resident, 5") << false << 5 << QList<int>{4, 1};
        QTest::newRow("staff, 1") << true << 1 << QList<int>{1};
    }

    void photosFourToARow()
    {
        QFETCH(bool, staff);
        QFETCH(int, count);
        QFETCH(QList<int>, perRow);
        std::unique_ptr<ComplainsContentView> head(makeHead(staff));
        head->updateWithInfo(complaint(paths(count)));
        const QList<QPushButton*> buttons = head->imageArray();
        QCOMPARE(buttons.size(), count);
        QMap<int, int> rows;
        for (QPushButton* button : buttons) {
            QCOMPARE(button->size(), QSize(74, 74));
            // Counts the buttons at each y in head coordinates. QMap sorts its keys, so values()
            // lists the rows from top to bottom, such as 4, 4, 1 for nine photos.
            ++rows[button->mapTo(head.get(), QPoint()).y()];
        }
        QCOMPARE(rows.values(), perRow);
        // The row starts 5 points above where the view would have ended and the view ends 10 below it.
        const int textEnd = head->contentLabel()->geometry().bottom() + 1 + (staff ? 10 : 13);
        // For example, on the office head with the text ending at 99, textEnd is 110 and the photo
        // row starts at 105. If that row's bottom is 200, the head is 211 tall.
        QCOMPARE(head->photoRow()->y(), textEnd - 5);
        QCOMPARE(head->height(), head->photoRow()->geometry().bottom() + 1 + 10);
        QCOMPARE(head->imageView()->height(), head->height());
    }

    void thirdPhotoOpensTheViewerThere()
    {
        // The head lives inside a pushed Screen and gets the test's navigation controller, so a
        // photo tap has somewhere to push the viewer.
        auto* holder = new Screen;
        m_t->push(holder);
        auto* head = makeHead(false);
        head->setParent(holder);
        head->setNavC(m_t->nav());
        head->updateWithInfo(complaint(paths(5)));
        head->show();
        // Taps the third photo of five. The viewer must open on index 2 with all five images and
        // with notDel set.
        QTest::mouseClick(head->imageArray().at(2), Qt::LeftButton);
        auto* viewer = qobject_cast<ImageDetailViewController*>(m_t->nav()->topViewController());
        QVERIFY(viewer);
        QCOMPARE(viewer->currentIndex(), 2);
        QVERIFY(viewer->notDel());
        QCOMPARE(viewer->imageArray().size(), 5);
    }

    void callDialsTheRowItShows()
    {
        std::unique_ptr<ComplainHeadView> head(static_cast<ComplainHeadView*>(makeHead(true)));
        QJsonObject row = complaint("");
        head->updateWithInfo(row);
        // The caller's row changes after the fill; the view still calls the number it shows.
        row["UserTel"] = "13999999999";
        // Cleared first so lastAddress can only come from this click.
        PhoneDialer::clearLastAddress();
        QTest::mouseClick(head->callButton(), Qt::LeftButton);
        QCOMPARE(PhoneDialer::lastAddress(), QUrl("tel:13800000001"));
        QCOMPARE(head->complainInfo().value("UserTel").toString(), QString("13800000001"));
    }
};

QTEST_MAIN(TestComplainHeads)
#include "tst_complainheads.moc"
