/*
 * A Qt Test suite for the resident's request form, RepairReportViewController, pushed by open()
 * with a service type and driven through a ScreenTest against a FixtureServer. The tests cover the
 * category sheet, the check for an empty description, the time panel, the keyboard, the photo grid
 * and its layout, and the fields and file parts of the submission. DatePanel's clock is fixed to
 * m_now for the whole run, so the minimum time and the default pick are known values. init and
 * cleanup build a fresh signed-in resident, server and ScreenTest around each test, and tear them
 * down in the same order as the list suite.
 */
#include "Common/views/PhotoGrid.h"
#include "Common/views/PlaceholderTextView.h"
#include "platform/Alert.h"
#include "platform/DatePanel.h"
#include "platform/Keyboard.h"
#include "platform/NavigationController.h"
#include "platform/PhotoPickerTestSource.h"
#include "platform/ScrollView.h"
#include "service/resident/RepairReportViewController.h"
#include "tests/service/ServiceFixture.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/ScreenTest.h"

#include <QDateTimeEdit>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace ServiceFixture;

namespace {
// The form's submission endpoint. It is read as form fields and file parts through field(),
// hasField() and file().
const QString submitPath = QStringLiteral("services/AddUserService.ashx");

// A solid-colour 240×180 picture. The photos in a test differ only by their colour.
QImage picture(const QColor& colour)
{
    QImage image(240, 180, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}
} // namespace

// The resident's request form: the category sheet, the description, the time panel and the submission.
class TestRepairReportForm : public QObject
{
    Q_OBJECT

    FixtureServer* m_server = nullptr;
    std::unique_ptr<ScreenTest> m_t;
    // The fixed "now" handed to DatePanel. repairTime keeps only its minutes, so the seconds never
    // appear in the expected text.
    const QDateTime m_now = QDateTime(QDate(2026, 12, 14), QTime(13, 5, 42));

    RepairReportViewController* open(quint64 serviceType = 1)
    {
        auto* form = new RepairReportViewController;
        form->setServiceType(serviceType);
        m_t->push(form);
        return form;
    }

private slots:
    void initTestCase()
    {
        setUpProgram();
        // The lambda captures this. The test object lives for the whole run, so the clock stays
        // valid across every test.
        DatePanel::setClock([this] { return m_now; });
    }
    void init()
    {
        signInResident();
        m_server = new FixtureServer;
        m_t = std::make_unique<ScreenTest>();
        m_t->useServer(*m_server);
    }
    void cleanup()
    {
        m_t.reset();
        QVERIFY(finish());
        delete m_server;
    }

    // The form's title and type button follow the opener's type: 1 is "报修" and 4 is "其他". The
    // unknown type 9 gives an empty title and the bare prefix.
    void opensWithTheOpenersCategory_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("typeTitle");
        QTest::newRow("repair") << 1 << "报修"
                                << "服务类型：报修";
        QTest::newRow("other") << 4 << "其他"
                               << "服务类型：其他";
        QTest::newRow("unknown") << 9 << ""
                                 << "服务类型：";
    }

    void opensWithTheOpenersCategory()
    {
        QFETCH(int, type);
        QFETCH(QString, title);
        QFETCH(QString, typeTitle);
        auto* form = open(quint64(type));
        QCOMPARE(form->title(), title);
        QCOMPARE(form->typeButton()->text(), typeTitle);
        QCOMPARE(form->addressLabel()->text(), QString(" 翠湖花园3号楼1单元"));
        QCOMPARE(form->textView()->placeholder(), QString("点击输入详细内容"));
    }

    // With no text, submitting shows an error and queues no request at all.
    void emptyDescriptionSendsNothing()
    {
        auto* form = open();
        QTest::mouseClick(form->submitButton(), Qt::LeftButton);
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Error);
        QCOMPARE(ProgressHud::text(), QString("请详细描述您的问题"));
        QCOMPARE(NetDataManager::sharedInstance()->waitingCount() +
                     NetDataManager::sharedInstance()->runningCount(),
                 0);
        // Blanks are a description.
        m_server->setJsonReply(submitPath, ok(QJsonArray(), "提交成功"));
        form->textView()->setPlainText("  ");
        QTest::mouseClick(form->submitButton(), Qt::LeftButton);
        // The two blanks are sent untrimmed as ServiceContent.
        QCOMPARE(ScreenTest::awaitRequest(*m_server, submitPath).field("ServiceContent"), QString("  "));
    }

    // The sheet lists the four categories plus "取消". Cancelling keeps the type. Choosing "投诉"
    // changes the type button, while the title stays the opener's.
    void categoryChosenInTheSheetIsSent()
    {
        auto* form = open(1);
        QTest::mouseClick(form->typeButton(), Qt::LeftButton);
        Alert* sheet = m_t->waitForAlert();
        QVERIFY(sheet);
        QCOMPARE(sheet->title(), QString("服务类型"));
        QCOMPARE(sheet->buttonTitles(), QStringList({"报修", "投诉", "咨询", "其他", "取消"}));
        QVERIFY(m_t->pressAlertButton("取消"));
        QCOMPARE(form->typeButton()->text(), QString("服务类型：报修"));

        QTest::mouseClick(form->typeButton(), Qt::LeftButton);
        QVERIFY(m_t->pressAlertButton("投诉"));
        QCOMPARE(form->typeButton()->text(), QString("服务类型：投诉"));
        QCOMPARE(form->title(), QString("报修"));

        form->textView()->setPlainText("楼上装修噪音太大");
        m_server->setJsonReply(submitPath, ok(QJsonArray(), "提交成功"));
        QTest::mouseClick(form->submitButton(), Qt::LeftButton);
        const FixtureRequest sent = ScreenTest::awaitRequest(*m_server, submitPath);
        // "投诉" is the second sheet entry and is sent as "2", in line with "报修" as 1 and "其他" as 4.
        QCOMPARE(sent.field("ServiceType"), QString("2"));
        QCOMPARE(sent.field("ServiceContent"), QString("楼上装修噪音太大"));
        QCOMPARE(sent.field("HouseID"), QString("1200"));
        QCOMPARE(sent.field("VillageID"), QString("7"));
        // No photos: no file parts, and no time chosen: no time field.
        QVERIFY(sent.files.isEmpty());
        QVERIFY(!sent.hasField("FileName1"));
        QVERIFY(!sent.hasField("RepairTime"));
        // A successful submission removes the form and shows the server's message.
        QTRY_VERIFY(!m_t->nav()->contains(form));
        QCOMPARE(ProgressHud::text(), QString("提交成功"));
    }

    // The panel slides up 256 high at the bottom of the form, and its minimum is the fixed clock.
    void timePanel()
    {
        auto* form = open();
        QTest::mouseClick(form->timeButton(), Qt::LeftButton);
        DatePanel* panel = form->datePickerContentView();
        QVERIFY(panel);
        QCOMPARE(panel->geometry(), QRect(0, form->height() - 256, 320, 256));
        QCOMPARE(panel->minimumDateTime(), m_now);
        m_t->shot("service_form_time_panel");
        // "确定" takes the picker's value even when it was never moved.
        QTest::mouseClick(panel->okButton(), Qt::LeftButton);
        QCOMPARE(form->repairTime(), QString("2026-12-14 13:05"));
        QCOMPARE(form->timeButton()->text(), QString("时间：2026-12-14 13:05"));
        // After "确定", the panel's top sits at the form's bottom edge, just out of view.
        QCOMPARE(panel->y(), form->height());

        // The same panel comes back; a change of the picker sets the time at once.
        QTest::mouseClick(form->timeButton(), Qt::LeftButton);
        QCOMPARE(form->datePickerContentView(), panel);
        // Two days and one hour later. repairTime follows at once, before "确定", and the submission
        // carries it as RepairTime.
        panel->setDateTime(m_now.addDays(2).addSecs(3600));
        QCOMPARE(form->repairTime(), QString("2026-12-16 14:05"));
        QTest::mouseClick(panel->okButton(), Qt::LeftButton);

        form->textView()->setPlainText("门铃坏了");
        m_server->setJsonReply(submitPath, ok());
        QTest::mouseClick(form->submitButton(), Qt::LeftButton);
        QCOMPARE(ScreenTest::awaitRequest(*m_server, submitPath).field("RepairTime"),
                 QString("2026-12-16 14:05"));
    }

    // Return inserts a line break and ends editing. The form stays on screen.
    void lineBreakClosesTheKeyboardAndStays()
    {
        auto* form = open();
        form->textView()->setFocus();
        Keyboard::beginEditing(form->textView());
        form->textView()->setPlainText("水管");
        form->textView()->moveCursor(QTextCursor::End);
        QTest::keyClick(form->textView(), Qt::Key_Return);
        QCOMPARE(form->textView()->toPlainText(), QString("水管\n"));
        QCOMPARE(Keyboard::editingWidget(), nullptr);
    }

    void photos()
    {
        PhotoPickerTestSource source;
        auto* form = open();
        PhotoGrid* grid = form->photoGrid();
        // With no photos, the add button sits at the grid's start. The grid lies 2 below the tip
        // label, and the submit button 10 below the grid.
        QCOMPARE(grid->addButton()->geometry().topLeft(), QPoint(5, 0));
        QCOMPARE(grid->y(), form->tipLabel()->y() + form->tipLabel()->height() + 2);
        QList<Photo> seven;
        for (int i = 0; i < 7; ++i)
            seven << Photo::fromImage(picture(QColor::fromHsv(i * 40, 200, 220)));
        grid->addPhotos(seven);
        QCOMPARE(form->submitButton()->y(), grid->y() + grid->height() + 10);

        // With seven photos already in, the picker is asked for at most 2, so three album images
        // bring the count to 9. At 9 the add button is hidden.
        source.setAlbumImages({picture(Qt::red), picture(Qt::green), picture(Qt::blue)});
        QTest::mouseClick(grid->addButton(), Qt::LeftButton);
        QVERIFY(m_t->pressAlertButton("从手机选择"));
        QTRY_COMPARE(grid->count(), 9);
        QCOMPARE(source.lastAlbumMaximum(), 2);
        ProgressHud::dismiss();
        QVERIFY(!grid->addButton()->isVisibleTo(grid));
        // Three rows of slots, the last ending at 10 + 3 × 74 + 3 × 4.8 in whole points.
        QCOMPARE(grid->height(), 236);
        QCOMPARE(form->submitButton()->y(), grid->y() + 236 + 10);
        m_t->shot("service_form_photos");

        // Removing the first seven leaves two photos, and the add button shows again.
        for (int i = 0; i < 7; ++i)
            grid->removeAt(0);
        QVERIFY(grid->addButton()->isVisibleTo(grid));
        QCOMPARE(form->submitButton()->y(), grid->y() + grid->height() + 10);
        form->textView()->setPlainText("窗户玻璃裂了");
        m_server->setJsonReply(submitPath, ok());
        QTest::mouseClick(form->submitButton(), Qt::LeftButton);
        const FixtureRequest sent = ScreenTest::awaitRequest(*m_server, submitPath);
        // Two photos give two file parts. File1's data begins with the JPEG start marker, so
        // photos are sent as JPEG.
        QCOMPARE(sent.files.size(), 2);
        QVERIFY(sent.file("File1") && sent.file("File2"));
        QVERIFY(sent.file("File1")->data.startsWith("\xFF\xD8"));
        QVERIFY(sent.field("FileName2").endsWith("1.png"));
    }

    // Address, fields, hint, photos and submit button start on one line and end on one.
    void rowsShareOneInset()
    {
        auto* form = open();
        QWidget* content = form->scrollView()->contentView();
        PhotoGrid* grid = form->photoGrid();
        QList<Photo> four;
        for (int i = 0; i < 4; ++i)
            four << Photo::fromImage(picture(QColor::fromHsv(i * 60, 200, 220)));
        grid->addPhotos(four);
        form->textView()->setPlainText("门锁坏了");

        // The type button sets the inset. Its right edge mirrors its left, so the row is centred.
        // Every other row must start and end at the same x.
        const int left = form->typeButton()->x();
        const int right = form->typeButton()->geometry().right();
        QVERIFY(left > 0);
        QCOMPARE(right, form->width() - 1 - left);
        const QList<QWidget*> rows{form->timeButton(), form->textView(), form->tipLabel(),
                                   form->submitButton()};
        for (QWidget* row : rows) {
            QCOMPARE(row->x(), left);
            QCOMPARE(row->geometry().right(), right);
        }
        // The address's first letter, after its leading blank.
        QLabel* address = form->addressLabel();
        QVERIFY(address->text().startsWith(QLatin1Char(' ')) && address->text().size() > 1);
        // The address text after its leading blank must start at the inset: label x plus indent
        // plus the width of one space.
        QCOMPARE(address->x() + address->indent() +
                     QFontMetrics(address->font()).horizontalAdvance(QLatin1Char(' ')),
                 left);
        // The photo slots lie at their gap from the edges, cut to whole points.
        const QList<QPushButton*> photos = grid->photoButtons();
        QCOMPARE(photos.size(), 4);
        const QRect first(photos.first()->mapTo(content, QPoint(0, 0)), photos.first()->size());
        const QRect last(photos.last()->mapTo(content, QPoint(0, 0)), photos.last()->size());
        // The photo slots are placed with fractional gaps, so their outer edges are allowed one
        // point of rounding.
        QVERIFY2(qAbs(first.x() - left) <= 1, qPrintable(QString::number(first.x())));
        QVERIFY2(qAbs(last.right() - right) <= 1, qPrintable(QString::number(last.right())));
        m_t->shot("service_form_insets");
    }

    // A refused reply, a missing isSuccess and isSuccess "0" as text all count as failure. The hud
    // shows each reply's Result.
    void failureKeepsEverything_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused") << refused("提交失败，请重试") << "提交失败，请重试";
        QTest::newRow("isSuccess missing") << QJsonObject{{"Result", "服务器忙"}} << "服务器忙";
        QTest::newRow("Data odd, isSuccess as text 0")
            << QJsonObject{{"isSuccess", "0"}, {"Result", "不行"}, {"Data", QJsonObject()}} << "不行";
    }

    // A category, a time and a text are set before submitting. While the reply is pending, the hud
    // blocks with "提交中...". After the failure, the form stays on top with all three unchanged.
    void failureKeepsEverything()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(QString, message);
        auto* form = open(1);
        QTest::mouseClick(form->typeButton(), Qt::LeftButton);
        QVERIFY(m_t->pressAlertButton("咨询"));
        QTest::mouseClick(form->timeButton(), Qt::LeftButton);
        QTest::mouseClick(form->datePickerContentView()->okButton(), Qt::LeftButton);
        form->textView()->setPlainText("物业费怎么交？");
        m_server->setJsonReply(submitPath, reply);
        QTest::mouseClick(form->submitButton(), Qt::LeftButton);
        QCOMPARE(ProgressHud::state(), ProgressHud::State::BusyBlocking);
        QCOMPARE(ProgressHud::text(), QString("提交中..."));
        QTRY_COMPARE(ProgressHud::state(), ProgressHud::State::Error);
        QCOMPARE(ProgressHud::text(), message);
        QCOMPARE(m_t->nav()->topViewController(), form);
        QCOMPARE(form->textView()->toPlainText(), QString("物业费怎么交？"));
        QCOMPARE(form->typeButton()->text(), QString("服务类型：咨询"));
        QCOMPARE(form->repairTime(), QString("2026-12-14 13:05"));
        m_t->shot("service_form_failed");
    }
};

// QTEST_MAIN supplies main(). The moc include is needed because the Q_OBJECT class is defined in
// this .cpp.
QTEST_MAIN(TestRepairReportForm)
#include "tst_repairreportform.moc"
