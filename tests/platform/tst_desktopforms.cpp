#include "Common/views/InputView.h"
#include "Common/views/PlaceholderTextView.h"
#include "Common/views/SuperViewController.h"
#include "app/resident/AddHouseOwnerViewController.h"
#include "office/approvals/AddApproveViewController.h"
#include "office/devices/MaintenanceViewController.h"
#include "platform/Alert.h"
#include "platform/DatePanel.h"
#include "platform/Keyboard.h"
#include "platform/MainWindow.h"
#include "platform/NavigationController.h"
#include "platform/TableView.h"
#include "service/complaints/ComplaintsViewController.h"
#include "service/resident/RepairReportViewController.h"
#include "service/worker/QianDanDetailViewController.h"
#include "service/worker/SelectImageView.h"
#include "service/worker/WXRepairDetailViewController.h"
#include "tests/service/ServiceFixture.h"
#include "tests/service/worker/WorkerFixture.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/ScreenTest.h"
#include "tests/support/Screenshot.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QtTest>

#include <cmath>

using namespace ServiceFixture;

namespace {
const QString kDetailPath = QStringLiteral("services/GetServiceRepairDetail.ashx");
const QString kReplysPath = QStringLiteral("services/GetServiceReply.ashx");

// Relative luminance and contrast ratio of two colours, as readability guidelines measure them.
double luminance(QRgb c)
{
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What a user sees of a menu: its most common colour is the background; its text is drawn in the pixels
// that stand out from it. Readable: an opaque background, and a good number of pixels (the glyphs) at a
// contrast of 4.5 or more against it.
struct MenuReading
{
    QRgb background = 0;
    int glyphPixels = 0;
    double bestContrast = 1;
};

MenuReading readMenu(const QImage& shot)
{
    const QImage image = shot.convertToFormat(QImage::Format_ARGB32);
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    MenuReading reading;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            reading.background = it.key();
        }
    }
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double c = contrast(it.key(), reading.background);
        reading.bestContrast = std::max(reading.bestContrast, c);
        if (c >= 4.5 && qAlpha(it.key()) == 255)
            reading.glyphPixels += it.value();
    }
    return reading;
}

// Opens the right-click menu of `target` (a field, or a text view's viewport) as the mouse would.
QMenu* openContextMenu(QWidget* target)
{
    const QPoint pos = target->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, target->mapToGlobal(pos));
    QApplication::sendEvent(target, &event);
    if (!QTest::qWaitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); },
                         TestWaits::kLimitMs))
        return nullptr;
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return QTest::qWaitFor([menu] { return menu->isVisible(); }, TestWaits::kLimitMs) ? menu : nullptr;
}

// The window with the menu drawn where it shows.
QString saveWithMenu(QWidget* window, QMenu* menu, const QString& name)
{
    QImage picture = window->grab().toImage();
    {
        QPainter painter(&picture);
        const QPoint at = window->mapFromGlobal(menu->mapToGlobal(QPoint(0, 0)));
        painter.drawPixmap(at, menu->grab());
    }
    const QString dir = screenshotsDirectory();
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(name + QStringLiteral(".png"));
    return picture.save(path, "PNG") ? path : QString();
}
} // namespace

// The forms of the screens as a desktop user meets them: Tab and Shift+Tab leave every multi-line field,
// never typing a tab; the right-click menu of every kind of field reads dark on light whatever the sheets
// around it; Escape over a form's time panel closes the panel and keeps the form.
class TestDesktopForms : public QObject
{
    Q_OBJECT

    enum class Form { Request, Complaint, GrabRemark, ArrivalPanel, Approval, Maintenance };

    FixtureServer* m_server = nullptr;
    std::unique_ptr<ScreenTest> m_t;

    // Where the window system sends a key: the focused widget of the window, or the window.
    QWidget* focused() const
    {
        QWidget* widget = m_t->window()->focusWidget();
        return widget ? widget : m_t->window();
    }

    WXRepairDetailViewController* openOrder()
    {
        const int asked = m_server->requestCount(kDetailPath);
        m_server->setJsonReply(kReplysPath, ok(QJsonArray()));
        m_server->setJsonReply(kDetailPath, ok(QJsonArray{WorkerFixture::orderRow(42, 3)}));
        auto* screen = new WXRepairDetailViewController;
        screen->setReportInfo(WorkerFixture::orderRow(42, 3));
        screen->setStatus(0);
        m_t->push(screen);
        (void)m_server->waitForRequestsTo(kDetailPath, asked + 1);
        (void)QTest::qWaitFor([] { return NetDataManager::sharedInstance()->runningCount() == 0; },
                              TestWaits::kLimitMs);
        QCoreApplication::processEvents();
        return screen;
    }

    // Pushes the screen of `form` and returns its multi-line field, shown.
    PlaceholderTextView* open(Form form)
    {
        switch (form) {
        case Form::Request: {
            signInResident();
            auto* screen = new RepairReportViewController;
            screen->setServiceType(1);
            m_t->push(screen);
            return screen->textView();
        }
        case Form::Complaint: {
            signInResident();
            auto* screen = new ComplaintsViewController;
            m_t->push(screen);
            return screen->textView();
        }
        case Form::GrabRemark: {
            signInStaff();
            auto* screen = new QianDanDetailViewController;
            screen->setReportInfo(requestRow(7, 1));
            m_t->push(screen);
            screen->tableView()->layoutIfNeeded();
            return screen->textView();
        }
        case Form::ArrivalPanel: {
            WorkerFixture::signInWorker();
            WXRepairDetailViewController* screen = openOrder();
            QTest::mouseClick(screen->actionButton(), Qt::LeftButton);
            SelectImageView* panel = screen->selectImageView();
            return panel ? panel->textView() : nullptr;
        }
        case Form::Approval: {
            signInStaff();
            auto* screen = new AddApproveViewController;
            m_t->push(screen);
            return screen->textView();
        }
        case Form::Maintenance: {
            signInStaff();
            auto* screen = new MaintenanceViewController;
            screen->setDataInfo(QJsonObject{{"EquipmentID", 31},
                                            {"EquipmentName", "地下车库消防泵"},
                                            {"NextMaintainTime", "2024-12-31 09:00:00"}});
            m_t->push(screen);
            return screen->textView();
        }
        }
        return nullptr;
    }

    static void addForms()
    {
        QTest::addColumn<Form>("form");
        QTest::newRow("request form, description") << Form::Request;
        QTest::newRow("complaint form, content") << Form::Complaint;
        QTest::newRow("grab detail, remark") << Form::GrabRemark;
        QTest::newRow("arrival panel, remark") << Form::ArrivalPanel;
        QTest::newRow("approval form, description") << Form::Approval;
        QTest::newRow("maintenance entry, remark") << Form::Maintenance;
    }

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
        while (Alert* a = Alert::current())
            delete a;
        m_t.reset();
        QVERIFY(finish());
        delete m_server;
    }

    void tabLeavesTheField_data() { addForms(); }

    void tabLeavesTheField()
    {
        QFETCH(Form, form);
        for (const bool shift : {false, true}) {
            QPointer<PlaceholderTextView> text = open(form);
            QVERIFY(text);
            QVERIFY(text->isVisible());
            Screen* screen = m_t->nav()->topViewController();
            QTest::mouseClick(text->viewport(), Qt::LeftButton);
            QTRY_COMPARE(Keyboard::editingWidget(), text.data());
            QTest::keyClicks(text, QStringLiteral("Leak"));
            QCOMPARE(text->toPlainText(), QStringLiteral("Leak"));
            // The key as the window system delivers it, to the focused widget.
            QTest::keyClick(focused(), Qt::Key_Tab, shift ? Qt::ShiftModifier : Qt::NoModifier);
            QCOMPARE(text->toPlainText(), QStringLiteral("Leak"));
            QTRY_VERIFY(!text->hasFocus());
            QVERIFY(Keyboard::editingWidget() != text.data());
            QCOMPARE(m_t->nav()->topViewController(), screen);
            // Once more, with the other key, on the screen opened afresh.
            m_t->nav()->pop(false);
            QTRY_VERIFY(!text);
        }
    }

    // The right-click menu of each kind of field reads dark on light; its look is the app's, whatever the
    // sheets of the field and its holders.
    void contextMenusRead_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("request form, description") << "request";
        QTest::newRow("grab detail, remark") << "remark";
        QTest::newRow("co-owner form, name") << "owner";
        QTest::newRow("reply bar") << "reply";
        QTest::newRow("text alert") << "alert";
    }

    void contextMenusRead()
    {
        QFETCH(QString, source);
        // Each holds some text, so that the menu offers to copy it (an empty field's items are all
        // disabled).
        QWidget* target = nullptr;
        if (source == "request" || source == "remark") {
            PlaceholderTextView* text = open(source == "request" ? Form::Request : Form::GrabRemark);
            text->setPlainText(QStringLiteral("厨房水管漏水，请尽快上门。"));
            text->selectAll();
            target = text->viewport();
        } else if (source == "owner") {
            signInResident();
            auto* screen = new AddHouseOwnerViewController;
            m_t->push(screen);
            screen->nameLabel()->setText(QStringLiteral("王小明"));
            target = screen->nameLabel();
        } else if (source == "reply") {
            auto* screen = new SuperViewController;
            auto* bar = new InputView(screen);
            bar->setGeometry(0, 400, 320, InputView::preferredHeight);
            m_t->push(screen);
            bar->textField()->setText(QStringLiteral("师傅几点到？"));
            target = bar->textField();
        } else {
            Alert* alert = Alert::showTextInput(QString(), QStringLiteral("请输入"), QStringLiteral("1"),
                                                QStringLiteral("取消"), {QStringLiteral("确定")});
            target = alert->textField();
        }
        QVERIFY(target && target->isVisible());
        QMenu* menu = openContextMenu(target);
        QVERIFY(menu);
        QVERIFY(!menu->actions().isEmpty());
        if (source == "request")
            QVERIFY(!saveWithMenu(m_t->window(), menu, QStringLiteral("platform_text_view_context_menu"))
                         .isEmpty());
        const MenuReading reading = readMenu(menu->grab().toImage());
        QVERIFY2(qAlpha(reading.background) == 255,
                 qPrintable(QStringLiteral("see-through background %1").arg(reading.background, 8, 16)));
        QVERIFY2(luminance(reading.background) > 0.5,
                 qPrintable(QStringLiteral("dark background %1").arg(reading.background, 8, 16)));
        QVERIFY2(reading.glyphPixels > 100, qPrintable(QStringLiteral("%1 pixels of text at a contrast of "
                                                                      "4.5 or more (best %2)")
                                                           .arg(reading.glyphPixels)
                                                           .arg(reading.bestContrast)));
        // The palette that the menu's text is drawn with says the same.
        const QPalette pal = menu->palette();
        QVERIFY(contrast(pal.color(QPalette::WindowText).rgb(), reading.background) >= 4.5);
        menu->close();
        QTRY_VERIFY(!QApplication::activePopupWidget());
    }

    void escapeOverTheTimePanelKeepsTheForm_data()
    {
        QTest::addColumn<Form>("form");
        QTest::newRow("request form") << Form::Request;
        QTest::newRow("grab detail") << Form::GrabRemark;
        QTest::newRow("arrival panel") << Form::ArrivalPanel;
    }

    void escapeOverTheTimePanelKeepsTheForm()
    {
        QFETCH(Form, form);
        QPointer<PlaceholderTextView> text = open(form);
        QVERIFY(text);
        Screen* screen = m_t->nav()->topViewController();
        const int depth = m_t->nav()->count();
        QTest::mouseClick(text->viewport(), Qt::LeftButton);
        QTest::keyClicks(text, QStringLiteral("Kitchen tap leaks"));
        QPointer<DatePanel> panel;
        QPointer<SelectImageView> arrival;
        switch (form) {
        case Form::Request: {
            auto* request = static_cast<RepairReportViewController*>(screen);
            QTest::mouseClick(request->timeButton(), Qt::LeftButton);
            panel = request->datePickerContentView();
            break;
        }
        case Form::GrabRemark: {
            auto* grab = static_cast<QianDanDetailViewController*>(screen);
            grab->tableView()->selectRowAtIndexPath({0, 0});
            panel = grab->datePickerContentView();
            break;
        }
        default: {
            arrival = static_cast<WXRepairDetailViewController*>(screen)->selectImageView();
            QVERIFY(arrival);
            QTest::mouseClick(arrival->timeButton(), Qt::LeftButton);
            panel = arrival->datePickerContentView();
            break;
        }
        }
        QVERIFY(panel && panel->isShown());
        // A wheel of the panel has the focus, as after a click on it.
        auto* wheel = panel->picker()->findChild<QWidget*>();
        if (wheel && wheel->focusPolicy() != Qt::NoFocus)
            wheel->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(focused(), Qt::Key_Escape);
        QTRY_VERIFY(!panel->isShown());
        QCoreApplication::processEvents();
        QCOMPARE(m_t->nav()->topViewController(), screen);
        QCOMPARE(m_t->nav()->count(), depth);
        QVERIFY(text);
        QCOMPARE(text->toPlainText(), QStringLiteral("Kitchen tap leaks"));
        if (form == Form::ArrivalPanel) {
            // The next Escape takes the arrival panel away, as a tap beside it would; the order stays.
            QVERIFY(arrival);
            QTest::keyClick(focused(), Qt::Key_Escape);
            QTRY_VERIFY(!arrival);
            QCOMPARE(m_t->nav()->topViewController(), screen);
        }
        // Only then does Escape go back.
        QTest::keyClick(focused(), Qt::Key_Escape);
        QTRY_COMPARE(m_t->nav()->count(), depth - 1);
    }
};

QTEST_MAIN(TestDesktopForms)
#include "tst_desktopforms.moc"
