#include "Common/net/NetActionTable.h"
#include "Common/net/NetDataManager.h"
#include "Common/session/ModelsManager.h"
#include "Common/views/SuperViewController.h"
#include "app/accounts/UserCenterViewController.h"
#include "app/home/MainViewController.h"
#include "app/resident/UserInfoViewController.h"
#include "office/approvals/ApproveDetailViewController.h"
#include "office/approvals/ApproveListViewController.h"
#include "office/devices/DeviceDetailViewController.h"
#include "office/devices/DeviceListViewController.h"
#include "office/notices/NoticeDetailViewController.h"
#include "office/notices/NoticesListViewController.h"
#include "platform/Label.h"
#include "platform/MainWindow.h"
#include "platform/NavigationController.h"
#include "service/resident/MyRepairReportDetailViewController.h"
#include "service/resident/MyRepairReportViewController.h"
#include "tests/app/SignInFixture.h"
#include "tests/service/ServiceFixture.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/ScreenTest.h"

#include <QImage>
#include <QJsonArray>
#include <QLineEdit>
#include <QTextDocument>
#include <QtTest>

#include <sys/inotify.h>
#include <unistd.h>

#include <functional>

namespace {
// Stands in every outside text of a reply; replaced by the hostile text of the row.
const QString kMark = QStringLiteral("@@");

// A picture a label would load if it read a text as markup; watched for any opening.
class WatchedFile
{
public:
    explicit WatchedFile(const QString& path) : m_path(path)
    {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        image.save(path, "PNG");
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0)
            inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN | IN_ACCESS);
    }
    ~WatchedFile()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    bool watching() const { return m_fd >= 0; }
    // Whether the file was opened or read since the last call.
    bool opened()
    {
        char buffer[4096];
        bool any = false;
        while (read(m_fd, buffer, sizeof buffer) > 0)
            any = true;
        return any;
    }
    QString path() const { return m_path; }

private:
    QString m_path;
    int m_fd = -1;
};

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

WatchedFile& watched()
{
    static WatchedFile file(folder().filePath(QStringLiteral("watched.png")));
    return file;
}

// The texts put where a reply has the mark: the row's text, but a very long one only once per screen (the
// rest get its first characters), so that a test stays quick.
struct Texts
{
    QString raw;
    bool longUsed = false;

    static constexpr qsizetype kLong = 4096;
    QString shortForm() const { return raw.left(64); }
    QString next()
    {
        if (raw.size() <= kLong)
            return raw;
        if (longUsed)
            return shortForm();
        longUsed = true;
        return raw;
    }
};

// Every string of `value` that is the mark becomes the next text.
QJsonValue filled(const QJsonValue& value, Texts& texts)
{
    if (value.isString())
        return value.toString() == kMark ? QJsonValue(texts.next()) : value;
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue& item : value.toArray())
            array.append(filled(item, texts));
        return array;
    }
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            it.value() = filled(it.value(), texts);
        return object;
    }
    return value;
}

QJsonObject ok(const QJsonValue& data)
{
    return QJsonObject{{"isSuccess", 1}, {"Result", ""}, {"Data", data}};
}

// What a label shows of its text: a markup label's text as laid out.
QString shownText(const QLabel* label)
{
    if (label->textFormat() == Qt::PlainText)
        return label->text();
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

// Whether `shown` is the raw text, whole or cut with "…" (after any caption of the label's own).
bool showsRaw(const QString& shown, const QString& raw)
{
    if (shown.contains(raw))
        return true;
    if (!shown.endsWith(QChar(0x2026)) || shown.size() > 4096)
        return false;
    const QString cut = shown.chopped(1);
    for (qsizetype from = 0; from + 2 <= cut.size(); ++from) {
        if (raw.startsWith(QStringView(cut).mid(from)))
            return true;
    }
    return false;
}

bool breaksLine(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2028) || c == QChar(0x2029);
}

bool isIsolateMark(QChar c)
{
    return c.unicode() >= 0x2066 && c.unicode() <= 0x2069;
}

QString withoutIsolateMarks(QString text)
{
    text.removeIf(isIsolateMark);
    return text;
}

// Where an embedding or override of the hostile text reaches text that is not its own, the part of the line
// it turns; empty when every one ends with the hostile text: at the end of the line, or at the close of an
// isolate around it.
QString leakedOverride(const QString& shown, const QString& raw)
{
    const QString own = withoutIsolateMarks(raw);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const char16_t c = shown.at(i).unicode();
        if (c != 0x202A && c != 0x202B && c != 0x202D && c != 0x202E)
            continue;
        qsizetype end = i + 1;
        int depth = 0;
        for (; end < shown.size() && !breaksLine(shown.at(end)); ++end) {
            const char16_t d = shown.at(end).unicode();
            if (d >= 0x2066 && d <= 0x2068)
                ++depth;
            else if (d == 0x2069 && depth-- == 0)
                break;
        }
        const QString turned = withoutIsolateMarks(shown.mid(i, end - i));
        if (!own.contains(turned))
            return turned;
    }
    return {};
}

struct Stage
{
    explicit Stage(const QString& hostile) : texts{hostile}
    {
        t.useServer(server);
        t.push(new SuperViewController);
    }

    void reply(const QString& path, const QJsonObject& withMarks)
    {
        server.setJsonReply(path, filled(withMarks, texts).toObject());
    }

    // A row handed from a list to the screen it opens.
    QJsonObject handed(const QJsonObject& withMarks) { return filled(withMarks, texts).toObject(); }

    // A long text shown once per screen.
    void nextScreen() { texts.longUsed = false; }

    // Pushes a screen, lets it load from the server, and looks at everything the window shows.
    void show(Screen* screen)
    {
        t.push(screen);
        QVERIFY(QTest::qWaitFor(
            [] {
                return NetDataManager::sharedInstance()->runningCount() == 0 &&
                       NetDataManager::sharedInstance()->waitingCount() == 0;
            },
            TestWaits::kLimitMs));
        QCoreApplication::processEvents();
        look(QString::fromLatin1(screen->metaObject()->className()));
    }

    void look(const QString& where)
    {
        t.window()->repaint();
        int showing = 0;
        const QList<QLabel*> labels = t.window()->findChildren<QLabel*>();
        for (const QLabel* label : labels) {
            if (!Label::showsNoOutsideMarkup(label))
                problems << where + QStringLiteral(": a label reads markup: ") + label->text().left(40);
            if (const QString turned = leakedOverride(shownText(label), texts.raw); !turned.isEmpty())
                problems << where + QStringLiteral(": an override turns the app's text: ") + turned.left(60);
            if (label->isVisibleTo(t.window()) && shows(shownText(label)))
                ++showing;
        }
        // Fields the screen fills for editing show it too (a single-line field holds its first 32,767).
        for (const QLineEdit* field : t.window()->findChildren<QLineEdit*>()) {
            if (field->isVisibleTo(t.window()) && field->text().size() > 1 &&
                (texts.raw.startsWith(field->text()) || shows(field->text())))
                ++showing;
        }
        if (showing == 0)
            problems << where + QStringLiteral(": no label shows the text as it came");
        if (watched().opened())
            problems << where + QStringLiteral(": the watched picture was opened");
    }

    // Isolates the app puts around an outside text, or drops from it, draw as nothing: they are not compared.
    bool shows(const QString& shown) const
    {
        const QString visible = withoutIsolateMarks(shown);
        return showsRaw(visible, withoutIsolateMarks(texts.raw)) ||
               (texts.raw.size() > Texts::kLong && showsRaw(visible, withoutIsolateMarks(texts.shortForm())));
    }

    Texts texts;
    FixtureServer server;
    ScreenTest t;
    QStringList problems;
};

// A resident signed in through the login screen with the row's text in every name of the reply.
bool signInOverHttp(Stage& s)
{
    const QJsonObject house{{"OrganizationName", kMark},
                            {"LYID", "11"},
                            {"HXName", kMark},
                            {"HouseID", "1200"},
                            {"HouseNO", kMark},
                            {"OwnerCellPhone", "13800000001"},
                            {"DYID", "31"},
                            {"UnitName", kMark},
                            {"OrganizationID", "1"},
                            {"VillageID", "7"},
                            {"VillageName", kMark},
                            {"OwnerRole", "1"}};
    const QJsonObject data{{"RowID", "101"},    {"UserID", "13800000001"}, {"UserPwd", "resPass1"},
                           {"UserName", kMark}, {"UserType", "10"},        {"UserJob", kMark},
                           {"UserQQ", kMark},   {"UserWeChat", kMark},     {"UserDuty", kMark},
                           {"UserSex", "1"},    {"UserAge", "30"},         {"OwnerList", QJsonArray{house}}};
    s.reply(QStringLiteral("services/GetUser.ashx"),
            QJsonObject{{"isSuccess", 1}, {"Result", "登录成功"}, {"Session", "S-top"}, {"Data", data}});
    s.reply(NetActionTable::pathByAct(52), ok(QJsonArray()));
    s.reply(NetActionTable::pathByAct(53), ok(QString()));
    s.reply(NetActionTable::pathByAct(84), ok(QJsonObject()));
    return SignIn::throughLoginScreen(s.t, QStringLiteral("13800000001"), false);
}

void signInStaff()
{
    ServiceFixture::signInStaff();
    ModelsManager::sharedInstance()->workerInfo().isLogin = true;
    ModelsManager::sharedInstance()->workerInfo().organizationId = 1;
}

void homes(Stage& s)
{
    QVERIFY(signInOverHttp(s));
    s.show(new MainViewController);
}

void profile(Stage& s)
{
    QVERIFY(signInOverHttp(s));
    s.show(new UserCenterViewController);
    s.nextScreen();
    s.show(new UserInfoViewController);
}

QJsonObject requestRow()
{
    QJsonObject row = ServiceFixture::requestRow(31, 6, kMark);
    row["RepairUserName"] = kMark;
    row["BillingUserName"] = kMark;
    row["UserName"] = kMark;
    row["UserTel"] = "13800000001";
    row["HouseInfo"] = kMark;
    row["RepairTypeName"] = kMark;
    row["list_UserServiceRepairCost"] = QJsonArray{ServiceFixture::material(kMark, 2, 3.5)};
    row["LaborCost"] = 30;
    row["TotalCost"] = 37;
    return row;
}

void requests(Stage& s)
{
    ServiceFixture::signInResident();
    const QJsonObject row = requestRow();
    s.reply(QStringLiteral("services/GetServiceRepairDetail.ashx"), ok(QJsonArray{row}));
    s.reply(QStringLiteral("services/GetServiceReply.ashx"),
            ok(QJsonArray{ServiceFixture::reply(kMark, kMark), ServiceFixture::reply(kMark)}));
    auto* detail = new MyRepairReportDetailViewController;
    detail->setReportInfo(s.handed(row));
    s.show(detail);
}

void lists(Stage& s)
{
    ServiceFixture::signInResident();
    // The row's own texts carry the hostile one; the people's names, which the list does not show, are the
    // detail's (a long one is cut, and a request that would send it back refuses to).
    QJsonObject row = ServiceFixture::requestRow(31, 6, kMark);
    row["HouseInfo"] = kMark;
    row["RepairTypeName"] = kMark;
    s.reply(QStringLiteral("services/GetSelfServiceList.ashx"), ok(QJsonArray{row, row}));
    s.show(new MyRepairReportViewController);
    s.nextScreen();
    signInStaff();
    s.reply(QStringLiteral("services/GetUserApproval.ashx"),
            ok(QJsonArray{QJsonObject{{"AuditID", 1},
                                      {"FLOWName", kMark},
                                      {"AuditName", kMark},
                                      {"AuditState", 1},
                                      {"CreateTime", "2026-12-10 09:12"}}}));
    s.show(new ApproveListViewController);
}

void notices(Stage& s)
{
    ServiceFixture::signInResident();
    const QJsonObject notice{
        {"Title", kMark}, {"CreateTime", "2026-12-01 09:00"}, {"Contents", kMark}, {"AuthorName", kMark}};
    s.reply(NetActionTable::pathByAct(19), ok(QJsonArray{notice, notice}));
    s.show(new NoticesListViewController);
    auto* detail = new NoticeDetailViewController;
    s.nextScreen();
    detail->setNoticeInfo(s.handed(notice));
    s.show(detail);
}

void devices(Stage& s)
{
    signInStaff();
    const QJsonObject device{{"EquipmentID", "31"},
                             {"EquipmentName", kMark},
                             {"EquipmentType", "1"},
                             {"EquipmentTypeName", kMark},
                             {"VillageID", "7"},
                             {"VillageName", kMark},
                             {"MaintainCycleType", "2"},
                             {"MaintainUserID", "13900000002"},
                             {"MaintainUserName", kMark},
                             {"EquipmentState", "1"},
                             {"MaintainState", "1"},
                             {"LastMaintainTime", "2024-12-01 09:00:00"},
                             {"NextMaintainTime", "2024-12-31 09:00:00"}};
    s.reply(QStringLiteral("services/GetEquipment.ashx"), ok(QJsonArray{device}));
    s.reply(QStringLiteral("services/GetEquipmentType.ashx"), ok(QJsonArray{}));
    s.show(new DeviceListViewController);
    const QJsonObject record{{"MaintainUserName", kMark},
                             {"MaintainTime", "2024-10-01 09:00:00"},
                             {"MaturityTime", "2024-10-01 00:00:00"},
                             {"MaintainState", "1"},
                             {"Contents", kMark}};
    s.nextScreen();
    s.reply(QStringLiteral("services/GetMaintainRecord.ashx"), ok(QJsonArray{record, record}));
    auto* detail = new DeviceDetailViewController;
    s.nextScreen();
    detail->setDataInfo1(s.handed(device));
    s.show(detail);
}

void approvals(Stage& s)
{
    signInStaff();
    const QJsonObject approver{{"UserID", "3"}, {"UserName", kMark}, {"UserApprovalState", 1}};
    const QJsonObject waiting{{"UserID", "9"}, {"UserName", kMark}, {"UserApprovalState", 0}};
    const QJsonObject detail{
        {"AuditID", 101},
        {"FLOWID", 2},
        {"FLOWName", kMark},
        {"AuditName", kMark},
        {"AuditDes", kMark},
        {"AuditState", 1},
        {"CreateUserName", kMark},
        {"CreateUserTel", "13900000003"},
        {"PicList", QJsonArray{}},
        {"FLOWNodeList", QJsonArray{QJsonObject{{"FLOWNodeID", 21},
                                                {"FLOWNodeName", kMark},
                                                {"FlowNodeUserIDs", QJsonArray{approver}}},
                                    QJsonObject{{"FLOWNodeID", 22},
                                                {"FLOWNodeName", kMark},
                                                {"FlowNodeUserIDs", QJsonArray{waiting, approver}}}}},
        {"NowFLOWNodeID", 22},
        {"CanOperate", 1}};
    const QJsonObject message{
        {"UserPic", ""}, {"MesUserName", kMark}, {"MesTime", "2026-12-14 09:30"}, {"AuditMes", kMark}};
    s.reply(QStringLiteral("services/GetApprovalInfo.ashx"), ok(detail));
    s.reply(QStringLiteral("services/GetApprovalMesList.ashx"), ok(QJsonArray{message, message}));
    auto* screen = new ApproveDetailViewController;
    screen->setApproveId(101);
    s.show(screen);
}

// A resident signed in over HTTP whose one house is in the estate `estate`, on the home screen.
MainViewController* homeOfHouseIn(Stage& s, const QString& estate)
{
    QJsonObject reply = SignIn::residentReply(1);
    QJsonObject data = reply.value("Data").toObject();
    data["OwnerList"] =
        QJsonArray{SignIn::houseRow(1200, 7, estate, QStringLiteral("3栋"), QStringLiteral("1单元"))};
    reply["Data"] = data;
    s.server.setJsonReply(QStringLiteral("services/GetUser.ashx"), reply);
    s.server.setJsonReply(NetActionTable::pathByAct(52), ok(QJsonArray()));
    s.server.setJsonReply(NetActionTable::pathByAct(53), ok(QString()));
    s.server.setJsonReply(NetActionTable::pathByAct(84), ok(QJsonObject()));
    if (!SignIn::throughLoginScreen(s.t, QStringLiteral("13800000001"), false))
        return nullptr;
    auto* home = new MainViewController;
    s.show(home);
    return home;
}

using Family = std::function<void(Stage&)>;
} // namespace

Q_DECLARE_METATYPE(Family)

// Texts from the server that look like markup, or are merely unusual, on every family of screens: each
// label shows the text as it came, no label reads it as markup, no file it names is opened.
class TestHostileText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(folder().isValid());
        QVERIFY(watched().watching());
        ServiceFixture::setUpProgram();
    }
    void init() { QVERIFY(SignIn::freshStart()); }
    void cleanup() { QVERIFY(SignIn::finish()); }

    void everyScreenFamilyShowsTheTextAsItCame_data()
    {
        QTest::addColumn<Family>("family");
        QTest::addColumn<QString>("hostile");
        const QList<std::pair<const char*, Family>> families{
            {"homes", homes},     {"profile", profile}, {"requests", requests},  {"lists", lists},
            {"notices", notices}, {"devices", devices}, {"approvals", approvals}};
        QString large;
        while (large.size() < (1 << 20))
            large += QStringLiteral("<b>长文本</b> <img src='/dev/zero'> ");
        const QList<std::pair<const char*, QString>> texts{
            {"local picture", QStringLiteral("<img src=\"%1\">名字").arg(watched().path())},
            {"link", QStringLiteral("<a href=\"file:///etc/passwd\">点这里</a>")},
            {"bold", QStringLiteral("<b>粗体</b>名字")},
            {"/dev/zero", QStringLiteral("<img src='/dev/zero'>")},
            {"1 MB", large},
            {"right-to-left override", QStringLiteral("\u202E名字abc<i>x</i>")},
            {"override closing an isolate first", QStringLiteral("\u2069\u202E名字abc")},
            {"right-to-left embedding", QStringLiteral("\u202B名字abc\u05D0")},
            {"NUL", QStringLiteral("名") + QChar(0) + QStringLiteral("字<u>x</u>")},
        };
        for (const auto& [familyName, family] : families) {
            for (const auto& [textName, text] : texts)
                QTest::addRow("%s, %s", familyName, textName) << family << text;
        }
    }
    void everyScreenFamilyShowsTheTextAsItCame()
    {
        QFETCH(Family, family);
        QFETCH(QString, hostile);
        Stage s(hostile);
        family(s);
        if (QTest::currentTestFailed())
            return;
        s.t.shot(QStringLiteral("hostiletext_%1")
                     .arg(QString::fromUtf8(QTest::currentDataTag()))
                     .replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]+")), QStringLiteral("_")));
        QVERIFY2(s.problems.isEmpty(), qPrintable(s.problems.join(QLatin1Char('\n'))));
    }

    // A right-to-left override in a house name turns that name alone: the rest of the house line (the
    // building, unit and house, all in their order) draws as it would without it, at the same place.
    void anOverrideInAHouseNameLeavesTheRestOfTheLineInOrder()
    {
        const QString estate = QStringLiteral("翠湖\u202E花园");
        Stage s(estate);
        MainViewController* home = homeOfHouseIn(s, estate);
        QVERIFY(home);
        QLabel* line = home->houseDescLabel();
        QVERIFY(line);
        QVERIFY2(s.problems.isEmpty(), qPrintable(s.problems.join(QLatin1Char('\n'))));
        const QString shownLine = line->text();
        QCOMPARE(withoutIsolateMarks(shownLine), QStringLiteral(" 翠湖\u202E花园3栋1单元1200"));
        const QImage drawn = line->grab().toImage();
        s.t.shot(QStringLiteral("hostiletext_house_line_override"));

        // The same label showing the order a user must see: the name turned, the rest as written.
        line->setText(QStringLiteral(" 翠湖园花3栋1单元1200"));
        const QImage expected = line->grab().toImage();
        // The line composed without isolating the name: the override would turn the rest of it too.
        line->setText(withoutIsolateMarks(shownLine));
        const QImage unguarded = line->grab().toImage();
        line->setText(shownLine);
        QCOMPARE(drawn, expected);
        QVERIFY(unguarded != expected);
        // And the words after the name lie where they do in a line without any override.
        line->setText(QStringLiteral(" 翠湖花园3栋1单元1200"));
        const QImage plain = line->grab().toImage();
        line->setText(shownLine);
        const int nameEnd = line->contentsRect().left() + qMax(0, line->indent()) +
                            line->fontMetrics().horizontalAdvance(QStringLiteral(" 翠湖花园")) + 1;
        const int scale = int(drawn.devicePixelRatio());
        QCOMPARE(drawn.copy(nameEnd * scale, 0, drawn.width() - nameEnd * scale, drawn.height()),
                 plain.copy(nameEnd * scale, 0, plain.width() - nameEnd * scale, plain.height()));
    }
};

QTEST_MAIN(TestHostileText)
#include "tst_hostiletext.moc"
