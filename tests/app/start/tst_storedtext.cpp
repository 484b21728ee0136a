/*
 * Starts the app through its delegate with a store that already holds a signed-in resident or
 * staff member. One stored name holds markup for two images: a local PNG and /dev/zero. Each row
 * puts the markup in a different field and waits for that side's home. Every label must decline
 * outside markup, and the markup must be visible as text. An inotify watch on the PNG must stay
 * empty. A scope guard resets the session, stored type and store after each row.
 */
#include "Common/net/NetDataManager.h"
#include "Common/session/ModelsManager.h"
#include "Common/session/SQLiteManager.h"
#include "app/home/AdminMainViewController.h"
#include "app/home/HomeScreens.h"
#include "app/home/MainViewController.h"
#include "app/start/AppDelegate.h"
#include "app/start/ViewController.h"
#include "platform/Application.h"
#include "platform/BuildSettings.h"
#include "platform/CredentialStore.h"
#include "platform/Label.h"
#include "platform/MainWindow.h"
#include "platform/NavigationController.h"
#include "platform/ProgressHud.h"
#include "platform/UserDefaults.h"
#include "tests/support/StoredSignIn.h"

#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/inotify.h>
#include <unistd.h>

// Names kept in the store from an earlier run that look like markup: a picture of a local file and
// /dev/zero, which a label reading markup would load (the second one without end). The app starts to its
// home, shows them as text and opens neither.
class TestStoredText : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // The app's real homes are registered, so the launch reaches the actual resident or staff
    // home.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        CredentialStore::shared().setTimeout(10000);
        HomeScreens::registerAppHomes();
        // Nobody answers there: the home's requests fail, which shows only a message.
        BuildSettings::setOverride("ServerBaseURL", "http://127.0.0.1:9/");
    }

    void startsToTheHome_data()
    {
        QTest::addColumn<bool>("staff");
        QTest::addColumn<QString>("field");
        QTest::newRow("resident's name") << false << "name";
        QTest::newRow("estate name") << false << "court";
        QTest::newRow("house") << false << "house";
        QTest::newRow("staff member's name") << true << "name";
        QTest::newRow("staff member's estate") << true << "court";
    }
    void startsToTheHome()
    {
        QFETCH(bool, staff);
        QFETCH(QString, field);
        // A 4x4 PNG, so opening it can be seen by the inotify watch set below.
        const QString picture = m_dir.filePath("picture.png");
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(picture, "PNG"));
        const QString hostile = QStringLiteral("<img src='%1'><img src='/dev/zero'>").arg(picture);

        SQLiteManager* store = SQLiteManager::sharedInstance();
        // Runs on every exit, a failed check included, so the next row starts with no session, no
        // progress HUD, no stored type and a closed store.
        const auto restore = qScopeGuard([store] {
            NetDataManager::destroyInstance();
            ProgressHud::dismiss();
            UserDefaults::standard().removeObjectForKey("loginUserType");
            store->closeDB();
            ModelsManager::destroyInstance();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
        const QString path = m_dir.filePath("Base.sqlite");
        if (staff) {
            WorkerInfo worker;
            worker.isLogin = true;
            worker.workerId = "13900000001";
            // Only the field the row names holds the markup; the rest hold ordinary text.
            worker.name = field == "name" ? hostile : QStringLiteral("赵师傅");
            worker.session = "stored-session";
            worker.userType = 2;
            worker.courtId = 7;
            worker.courtName = field == "court" ? hostile : QStringLiteral("翠湖花园");
            QVERIFY(StoredSignIn::storeStaff(path, worker, {CourtInfo{7, worker.courtName}}));
        } else {
            // The house is built from the resident record, so court, floor and unit names can
            // carry the markup for the "court" and "house" rows.
            UserInfo user = StoredSignIn::resident();
            if (field == "name")
                user.name = hostile;
            HouseInfo house = StoredSignIn::houseOf(user);
            if (field == "court")
                house.courtName = hostile;
            if (field == "house")
                house.floorName = house.unitName = hostile;
            QVERIFY(StoredSignIn::storeResident(path, user, {house}));
        }

        // The watch is non-blocking, so the final read returns -1 at once when no open or access
        // of the picture was recorded.
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        const auto closeWatch = qScopeGuard([watch] { close(watch); });
        QVERIFY(inotify_add_watch(watch, QFile::encodeName(picture).constData(), IN_OPEN | IN_ACCESS) >= 0);

        AppDelegate delegate;
        std::unique_ptr<MainWindow> window(
            Application::sharedApplication()->launch(&delegate, [] { return new ViewController; }));
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        NavigationController* nav = window->rootViewController();
        if (staff)
            QTRY_VERIFY(qobject_cast<AdminMainViewController*>(nav->topViewController()));
        else
            QTRY_VERIFY(qobject_cast<MainViewController*>(nav->topViewController()));
        QTRY_VERIFY(nav->topViewController()->isVisible());
        window->repaint();

        bool shown = false;
        // Every label must decline outside markup. shown becomes true once a label visible in the
        // window holds the markup's first ten characters as text.
        for (const QLabel* label : window->findChildren<QLabel*>()) {
            QVERIFY2(Label::showsNoOutsideMarkup(label), qPrintable(label->text()));
            shown = shown || (label->isVisibleTo(window.get()) && label->text().contains(hostile.left(10)));
        }
        // The resident's home names the house, not the resident.
        if (staff || field != "name")
            QVERIFY(shown);
        char events[4096];
        // -1 from the non-blocking watch means no event was queued: the picture was never opened
        // or read.
        QCOMPARE(read(watch, events, sizeof events), ssize_t(-1));
    }
};

QTEST_MAIN(TestStoredText)
#include "tst_storedtext.moc"
