#pragma once

// The long-text sweep: every text field of every canned reply of the sample server, in turn made long in
// each of three shapes (words, separators, Chinese), and every canned reply in turn replaced by lists nested
// far too deep and by millions of tiny values, opened by the user's road (launch, sign-in on the login
// screen, taps), against the same road with the replies as they are. Shared by the tst_longtextsweep<n>
// programs, each of which takes its share of the cases so that every program stays well within its time
// limit.
//
// Nothing here names a place: the replies come from the sample server's data folder, the texts from each
// reply's JSON, and the roads from walking the app (launch, sign in as each account the data names, then tap
// what each screen offers, two taps deep) while the sample server reports what each tap asked of it.

#include "Common/TextBound.h"
#include "Common/net/NetActionTable.h"
#include "Common/net/NetDataManager.h"
#include "app/accounts/AccountScreens.h"
#include "app/accounts/LoginViewController.h"
#include "app/home/HomeScreens.h"
#include "app/home/OfficeScreens.h"
#include "app/home/ServiceRequestScreens.h"
#include "app/start/AppDelegate.h"
#include "app/start/ViewController.h"
#include "platform/Alert.h"
#include "platform/Application.h"
#include "platform/BuildSettings.h"
#include "platform/MainWindow.h"
#include "platform/NavigationBar.h"
#include "platform/NavigationController.h"
#include "platform/PhoneDialer.h"
#include "platform/ProgressHud.h"
#include "platform/Screen.h"
#include "platform/TableView.h"
#include "platform/UserDefaults.h"
#include "tests/app/SignInFixture.h"
#include "tests/support/JsonPaths.h"
#include "tests/support/ProcessMemory.h"
#include "tests/support/SampleServerProcess.h"
#include "tests/support/TabWalk.h"

#include <QAbstractButton>
#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <malloc.h>

#include <algorithm>
#include <functional>

#include <map>
#include <memory>
#include <set>

namespace LongTextSweep {

constexpr qint64 kMiB = 1024 * 1024;
// Long enough to be far over the bound on outside text and to show in the memory, short enough for a few
// hundred cases in a few minutes on two cores. Under AddressSanitizer the memory is not checked (see run()),
// and each MiB costs the sanitizer's allocator many times what it costs glibc's: a text four times the bound
// takes the same paths past the bound there.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 kLongBytes = 256 * 1024;
#else
constexpr qint64 kLongBytes = 4 * kMiB;
#endif
static_assert(kLongBytes >= 4 * TextBound::kMostChars);
// The most a long text may add at the peak: 100 MiB for 30 MiB of text, in proportion.
constexpr qint64 kPeakMost = 100 * kMiB * kLongBytes / (30 * kMiB);
// What may stay once the app is left, against the same road without it (allocator noise included).
constexpr qint64 kAfterMost = 2 * kMiB;
constexpr int kWaitMs = TestWaits::kSlowLimitMs;
// How deep the walk taps from the home screen.
constexpr int kDepth = 2;
const QString kPassword = QStringLiteral("123456");

// The shapes a long text takes: words of ASCII (the costliest text per byte once it is a QString), the
// separators screens split texts at (with line breaks), and Chinese (three bytes a character).
enum class TextShape { Words, Separators, Chinese };
constexpr TextShape kTextShapes[] = {TextShape::Words, TextShape::Separators, TextShape::Chinese};

inline const char* nameOf(TextShape shape)
{
    switch (shape) {
    case TextShape::Words:
        break;
    case TextShape::Separators:
        return "separators";
    case TextShape::Chinese:
        return "Chinese";
    }
    return "words";
}

// A text of `shape`, kLongBytes of UTF-8.
inline QString longText(TextShape shape)
{
    const QByteArray unit = shape == TextShape::Words        ? QByteArray("long text ")
                            : shape == TextShape::Separators ? QByteArray("#,;|\n")
                                                             : QStringLiteral("长文本").toUtf8();
    QByteArray text;
    text.reserve(kLongBytes);
    while (text.size() + unit.size() <= kLongBytes)
        text += unit;
    return QString::fromUtf8(text);
}

// The shapes a whole reply takes: lists in lists, and a list of millions of tiny values (two bytes each),
// kLongBytes in all (the tiny values at least twice the door's bound on values, as under AddressSanitizer
// kLongBytes holds fewer), in an object as a reply is (a top level that is no object is refused before its
// shape is looked at). Both are far over the reply door's bounds.
enum class ReplyShape { DeepNesting, TinyValues };
constexpr ReplyShape kReplyShapes[] = {ReplyShape::DeepNesting, ReplyShape::TinyValues};

inline const char* nameOf(ReplyShape shape)
{
    return shape == ReplyShape::DeepNesting ? "deep nesting" : "tiny values";
}

inline QByteArray replyOf(ReplyShape shape)
{
    QByteArray data;
    const qint64 room = shape == ReplyShape::DeepNesting ? kLongBytes - 40
                                                         : qMax(kLongBytes - 40, 4 * TextBound::kMostValues);
    if (shape == ReplyShape::DeepNesting) {
        data = QByteArray(room / 2, '[') + QByteArray(room / 2, ']');
    } else {
        data.reserve(room);
        data += '[';
        while (data.size() < room)
            data += "0,";
        data.back() = ']';
    }
    return "{\"isSuccess\":1,\"Result\":\"\",\"Data\":" + data + '}';
}

// A text field of a canned reply: the file (relative to the data folder) and the keys and list indexes to it.
struct Field
{
    QString file;
    QStringList path;
};

// A way through the app: the account signed in with, then the taps, each an index into what the screen
// offers (tapTargets()), named for the report.
struct Road
{
    QString account;
    bool staff = false;
    QList<int> taps;
    QStringList names;
    QString screen; // the class of the screen the road ends on
};

// The service path a canned reply answers ("services/GetUser.ashx"), from its file name.
inline QString servicePathOf(const QString& file)
{
    QStringList parts = file.split(QLatin1Char('/'));
    if (parts.size() == 3) // services/<action>/<account>.json
        return parts.at(0) + QLatin1Char('/') + parts.at(1);
    QString name = parts.last();
    name.chop(5); // ".json"
    if (name.endsWith(QLatin1String(".rotate")))
        name.chop(7);
    return parts.at(0) + QLatin1Char('/') + name;
}

// The account a per-account reply belongs to; empty for a shared one.
inline QString accountOf(const QString& file)
{
    const QStringList parts = file.split(QLatin1Char('/'));
    return parts.size() == 3 ? parts.at(2).chopped(5) : QString();
}

inline bool copyFolder(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + source.mid(from.size());
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(source, target))
            return false;
    }
    return true;
}

inline void flushDeletes()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// The key of the road to a canned reply: its service path, and for a per-account reply its account.
inline QString roadKey(const QString& path, const QString& account)
{
    return account.isEmpty() ? path : path + QLatin1Char('|') + account;
}

inline QString roadKey(const Field& field)
{
    return roadKey(servicePathOf(field.file), accountOf(field.file));
}

class Runner
{
public:
    struct Figures
    {
        qint64 peak = 0;
        qint64 after = 0;
        bool reached = false;
        QSet<QString> asked; // the service paths the road asked for
        QString failure;
        QString screen;         // where the road ended (topName())
        QStringList stops;      // the kinds of stop Tab reaches there (TabWalk::kinds)
        QStringList walkFaults; // what Tab did not do there as it should (TabWalk::walk)
        bool refused = false;   // a reply was refused as unreadable on the way
        QString message;        // the message the overlay showed at the end, if any
    };

    Runner()
    {
        // Web pages are not what is swept: the web screens show their own message without the engine.
        qputenv("KESTRUNE_WEB_MODULE", "/nonexistent/kestrune-web-module");
        PhoneDialer::setTestMode(true);
    }

    ~Runner() { stop(); }

    QString dataFolder() const { return m_data.path(); }

    bool start(QString* why)
    {
        const QString source = SampleServerProcess::sourceDataFolder();
        if (!m_data.isValid() || !copyFolder(source, m_data.path())) {
            *why = QStringLiteral("cannot copy the sample data");
            return false;
        }
        if (!restartServer(why))
            return false;
        // A reply refused as unreadable is told in the log (NetResponseManager); the test's own handler,
        // installed by now, still gets every message.
        s_previousHandler = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
                if (type == QtWarningMsg && message.startsWith(QLatin1String("unreadable reply")))
                    s_refusals.fetchAndAddRelaxed(1);
                s_previousHandler(type, context, message);
            });
        HomeScreens::registerAppHomes();
        AccountScreens::registerScreens();
        ServiceRequestScreens::registerScreens();
        OfficeScreens::registerScreens();
        ProgressHud::setMessageDuration(60000);
        return true;
    }

    void stop()
    {
        m_window.reset();
        flushDeletes();
        m_server.stop();
        if (s_previousHandler)
            qInstallMessageHandler(std::exchange(s_previousHandler, nullptr));
    }

    // A fresh server (the roads' state as the data gives it).
    bool restartServer(QString* why)
    {
        m_server.stop();
        if (!m_server.start({}, m_data.path())) {
            *why = m_server.errorString();
            return false;
        }
        BuildSettings::setOverride(QStringLiteral("ServerBaseURL"), m_server.baseUrl());
        BuildSettings::setOverride(QStringLiteral("MallBaseURL"), m_server.baseUrl() + "mall/");
        return true;
    }

    // Every text field of every canned reply in the data folder.
    QList<Field> fields() const
    {
        QList<Field> all;
        QStringList files;
        QDirIterator it(m_data.path() + QStringLiteral("/services"), {QStringLiteral("*.json")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next().mid(m_data.path().size() + 1);
        files.sort();
        for (const QString& file : std::as_const(files)) {
            QList<QStringList> paths;
            JsonPaths::collectTexts(readJson(file), {}, paths);
            for (const QStringList& path : std::as_const(paths))
                all.append({file, path});
        }
        return all;
    }

    QJsonValue readJson(const QString& file) const
    {
        QFile f(m_data.filePath(file));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
        return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    }

    bool writeBytes(const QString& file, const QByteArray& bytes) const
    {
        QFile f(m_data.filePath(file));
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }

    bool writeJson(const QString& file, const QJsonValue& value) const
    {
        QFile f(m_data.filePath(file));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        const QJsonDocument doc =
            value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
        return f.write(doc.toJson(QJsonDocument::Compact)) > 0;
    }

    // The accounts the data names (its per-account replies), residents first.
    QList<QPair<QString, bool>> accounts() const
    {
        QList<QPair<QString, bool>> list;
        for (const auto& [action, staff] :
             {std::pair{"GetUser.ashx", false}, std::pair{"AdminGetUser.ashx", true}}) {
            QStringList names = QDir(m_data.filePath(QStringLiteral("services/") + QLatin1String(action)))
                                    .entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
            for (const QString& name : std::as_const(names))
                list.append({name.chopped(5), staff});
        }
        return list;
    }

    // Walks the app as each account, tapping what each screen offers up to kDepth taps from the home, and
    // notes for each service path the shortest road that asked for it. Taps that change something on the
    // server or end the session are not taken further. The server starts afresh afterwards.
    std::map<QString, Road> discover(const std::set<QString>& wanted)
    {
        std::map<QString, Road> roads;
        for (const auto& [account, staff] : accounts()) {
            if (std::all_of(wanted.begin(), wanted.end(), [&](const QString& p) { return roads.count(p); }))
                break;
            Road home{account, staff, {}, {}, {}};
            if (!open(home))
                continue;
            home.screen = topName();
            note(roads, home, takeRequests());
            // Each account's home (what it offers differs by role); the screens behind it once.
            walk(roads, home, wanted);
        }
        m_window.reset();
        flushDeletes();
        QString why;
        restartServer(&why);
        return roads;
    }

    // Launches the app and follows the road; false when a step could not be taken (what was asked of the
    // server so far stays in the server's log).
    bool open(const Road& road)
    {
        m_window.reset();
        flushDeletes();
        if (!SignIn::freshStart())
            return false;
        UserDefaults::standard().setBool(QStringLiteral("isFirstIn"), true);
        takeRequests();
        // A new start of the app each time: its delegate, window and screens are made anew.
        m_delegate = std::make_unique<AppDelegate>();
        m_window.reset(
            Application::sharedApplication()->launch(m_delegate.get(), [] { return new ViewController; }));
        // A message shown at launch (an update on offer) is closed with its cancel button, as a user would.
        if (!m_window || !settle() || !closeAlert())
            return false;
        auto* login = qobject_cast<LoginViewController*>(nav()->topViewController());
        if (!login)
            return false;
        QTest::mouseClick(road.staff ? login->buttonAdmin() : login->buttonOwner(), Qt::LeftButton);
        login->phoneField()->setText(road.account);
        login->passField()->setText(kPassword);
        QTest::mouseClick(login->loginBtn(), Qt::LeftButton);
        if (!settle())
            return false;
        // An account with several houses or estates picks the first.
        if (nav()->topViewController() != login && !isHome()) {
            if (auto* table = nav()->topViewController()->findChild<TableView*>()) {
                if (!tapRow(table, 0) || !settle())
                    return false;
            }
        }
        if (!isHome())
            return false;
        for (const int tap : road.taps) {
            if (!closeAlert())
                return false;
            const QList<Target> targets = tapTargets();
            if (tap >= targets.size() || !tapAt(targets.at(tap)) || !settle())
                return false;
        }
        // What the road ends on stays shown, an alert included.
        return true;
    }

    // Opens the road with the field as it is, then with a long text in it: the figures of each.
    Figures measure(const Road& road)
    {
        Figures figures;
        flushDeletes();
        malloc_trim(0);
        const qint64 before = statusBytes("VmRSS:");
        if (before <= 0 || !resetPeak()) {
            figures.failure = QStringLiteral("this process's memory cannot be read");
            return figures;
        }
        const int refusals = s_refusals.loadRelaxed();
        figures.reached = open(road);
        figures.asked = takeRequests();
        figures.refused = s_refusals.loadRelaxed() > refusals;
        if (m_window)
            m_window->repaint();
        figures.peak = statusBytes("VmHWM:") - before;
        // Drawn: the window shows, and a picture of it can be taken.
        if (!m_window || !m_window->isVisible() || m_window->grab().isNull()) {
            figures.failure = QStringLiteral("the window is not drawn");
            return figures;
        }
        figures.screen = topName();
        if (ProgressHud::state() == ProgressHud::State::Error)
            figures.message = ProgressHud::text();
        // What Tab reaches there (the overlay's message let go first, as it would go by itself).
        ProgressHud::dismiss();
        m_window->activateWindow();
        if (QTest::qWaitFor([this] { return QApplication::activeWindow() == m_window.get(); }, kWaitMs)) {
            const TabWalk::Result walk = TabWalk::walk(m_window.get(), TabWalk::Rings::Unchecked);
            figures.stops = TabWalk::kinds(walk);
            figures.walkFaults = walk.faults;
        }
        // It answers: a back tap leaves the screen (an alert or sheet: its cancel button closes it).
        if (!answersBack())
            figures.failure = QStringLiteral("a back tap does nothing");
        m_window.reset();
        flushDeletes();
        malloc_trim(0);
        figures.after = statusBytes("VmRSS:") - before;
        return figures;
    }

    // The service paths the sample server was asked for since the last call.
    QSet<QString> takeRequests()
    {
        QProcess& process = m_server.process();
        QCoreApplication::processEvents();
        process.waitForReadyRead(0);
        m_log += process.readAllStandardOutput();
        QSet<QString> paths;
        qsizetype end = 0;
        while ((end = m_log.indexOf('\n')) >= 0) {
            const QList<QByteArray> words = m_log.left(end).split(' ');
            m_log.remove(0, end + 1);
            if (words.size() == 3 && words.at(0) == "POST" && words.at(1).startsWith('/'))
                paths.insert(QString::fromUtf8(words.at(1).mid(1)));
        }
        return paths;
    }

    QString topName() const
    {
        if (Alert* alert = Alert::current())
            return QStringLiteral("Alert(%1)").arg(alert->buttonTitles().join(QLatin1Char('/')));
        Screen* top = nav() ? nav()->topViewController() : nullptr;
        return top ? QString::fromLatin1(top->metaObject()->className()) : QString();
    }

private:
    NavigationController* nav() const { return m_window ? m_window->rootViewController() : nullptr; }

    bool isHome() const
    {
        const QList<Screen*> stack = nav() ? nav()->viewControllers() : QList<Screen*>();
        return stack.size() == 2 && !qobject_cast<LoginViewController*>(stack.last());
    }

    // Waits until nothing is asked of the server and the overlay no longer says it is busy.
    bool settle()
    {
        const bool settled = QTest::qWaitFor(
            [] {
                NetDataManager* net = NetDataManager::sharedInstance();
                const ProgressHud::State state = ProgressHud::state();
                return net->runningCount() == 0 && net->waitingCount() == 0 &&
                       state != ProgressHud::State::Busy && state != ProgressHud::State::BusyBlocking;
            },
            kWaitMs);
        flushDeletes();
        return settled;
    }

    // What a screen offers to tap, in a fixed order: the buttons of the navigation bar's right side, the
    // visible buttons of the screen outside its lists, the first row of each section of its lists (the first
    // three sections), and the buttons of an alert or sheet shown over it.
    struct Target
    {
        QPointer<QWidget> widget;
        int section = -1; // a list's row: the first of this section
    };

    QList<Target> tapTargets() const
    {
        QList<Target> targets;
        if (Alert::current())
            return targets;
        const auto visibleButton = [this](QAbstractButton* b) {
            return b->isVisibleTo(m_window.get()) && b->isEnabled() && b->width() > 0 && b->height() > 0;
        };
        if (QWidget* right = nav()->navigationBar()->rightView()) {
            if (auto* b = qobject_cast<QAbstractButton*>(right); b && visibleButton(b))
                targets << Target{b};
            for (QAbstractButton* b : right->findChildren<QAbstractButton*>())
                if (visibleButton(b))
                    targets << Target{b};
        }
        Screen* top = nav()->topViewController();
        for (QAbstractButton* b : top->findChildren<QAbstractButton*>()) {
            bool inList = false;
            for (QWidget* p = b->parentWidget(); p && p != top; p = p->parentWidget())
                inList = inList || qobject_cast<TableView*>(p);
            if (!inList && visibleButton(b))
                targets << Target{b};
        }
        for (TableView* table : top->findChildren<TableView*>()) {
            if (!table->isVisibleTo(m_window.get()))
                continue;
            for (int s = 0; s < qMin(3, table->numberOfSections()); ++s) {
                if (table->numberOfRowsInSection(s) > 0)
                    targets << Target{table, s};
            }
        }
        return targets;
    }

    bool tapRow(TableView* table, int section)
    {
        const IndexPath row{section, 0};
        table->scrollToRowAtIndexPath(row);
        const QRect rect = table->rectForRowAtIndexPath(row);
        if (rect.isEmpty())
            return false;
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
        return true;
    }

    bool tapAt(const Target& target)
    {
        if (!target.widget)
            return false;
        if (auto* table = qobject_cast<TableView*>(target.widget.data()))
            return tapRow(table, target.section);
        QTest::mouseClick(target.widget.data(), Qt::LeftButton);
        return true;
    }

    // Closes the alert shown as Escape does: its "取消" button wherever it stands, a single button, or no
    // answer at all (the action is never pressed); false when it stays.
    bool closeAlert()
    {
        Alert* alert = Alert::current();
        if (!alert)
            return true;
        QPointer<Alert> shown(alert);
        const QStringList titles = alert->buttonTitles();
        const int cancel = titles.size() == 1 ? 0 : int(titles.indexOf(Alert::cancelTitle));
        if (cancel >= 0 && alert->buttonAtIndex(cancel))
            QTest::mouseClick(alert->buttonAtIndex(cancel), Qt::LeftButton);
        else
            alert->dismiss();
        return QTest::qWaitFor([&] { return shown.isNull() || !shown->isVisible(); }, kWaitMs) && settle();
    }

    bool answersBack()
    {
        if (Alert::current())
            return closeAlert();
        QList<Screen*> stack = nav()->viewControllers();
        auto* back = qobject_cast<QAbstractButton*>(nav()->navigationBar()->leftView());
        if (stack.size() <= 2 || !back || !back->isVisible()) {
            // The home or the login screen, which have no way back: it answers when its first offer can be
            // tapped and the app settles after it.
            const QList<Target> targets = tapTargets();
            return targets.isEmpty() || (tapAt(targets.first()) && settle());
        }
        QPointer<Screen> top = stack.last();
        QTest::mouseClick(back, Qt::LeftButton);
        return QTest::qWaitFor([&] { return nav()->topViewController() != top; }, kWaitMs);
    }

    static bool changesServer(const QSet<QString>& paths)
    {
        for (int act = NetActionTable::kFirstAct; act <= NetActionTable::kLastAct; ++act) {
            if (NetActionTable::changesServer(act) && paths.contains(NetActionTable::pathByAct(act)))
                return true;
        }
        return false;
    }

    // Keeps the road as the shortest to each path it asked for, for any account and for its own.
    static void note(std::map<QString, Road>& roads, const Road& road, const QSet<QString>& paths)
    {
        for (const QString& path : paths) {
            for (const QString& key : {path, roadKey(path, road.account)}) {
                auto it = roads.find(key);
                if (it == roads.end() || it->second.taps.size() > road.taps.size())
                    roads[key] = road;
            }
        }
    }

    // Taps each offer of the screen the road ends on, one at a time, each on the screen as the road leaves
    // it: after a tap that opened a screen, its back button brings it back; after any other, the app starts
    // again and follows the road.
    void walk(std::map<QString, Road>& roads, const Road& road, const std::set<QString>& wanted)
    {
        if (road.taps.size() >= kDepth || !open(road) || !closeAlert())
            return;
        bool fresh = true;
        const int offers = int(tapTargets().size());
        for (int i = 0; i < offers; ++i) {
            if (std::all_of(wanted.begin(), wanted.end(), [&](const QString& p) { return roads.count(p); }))
                return;
            if (!fresh && (!open(road) || !closeAlert()))
                return;
            fresh = false;
            takeRequests();
            const QList<Target> targets = tapTargets();
            if (i >= targets.size() || !targets.at(i).widget)
                continue;
            const Target& target = targets.at(i);
            QString name = QString::fromLatin1(target.widget->metaObject()->className());
            if (target.section >= 0)
                name += QStringLiteral(" row %1.0").arg(target.section);
            if (auto* b = qobject_cast<QAbstractButton*>(target.widget.data()); b && !b->text().isEmpty())
                name += QLatin1Char('"') + b->text() + QLatin1Char('"');
            const qsizetype depth = nav()->viewControllers().size();
            QPointer<Screen> here = nav()->topViewController();
            if (!tapAt(target))
                continue;
            settle();
            const QSet<QString> paths = takeRequests();
            if (changesServer(paths) || !nav() || nav()->viewControllers().size() < depth ||
                qobject_cast<LoginViewController*>(nav()->topViewController()))
                continue;
            Road next = road;
            next.taps << i;
            next.names << name;
            next.screen = topName();
            note(roads, next, paths);
            if (Alert::current()) {
                fresh = closeAlert() && nav()->topViewController() == here;
                continue;
            }
            if (nav()->viewControllers().size() <= depth)
                continue;
            // A screen is walked once, whichever account or road reached it first.
            if (m_walked.insert(next.screen).second) {
                walk(roads, next, wanted);
                continue;
            }
            auto* back = qobject_cast<QAbstractButton*>(nav()->navigationBar()->leftView());
            if (back && back->isVisible()) {
                QTest::mouseClick(back, Qt::LeftButton);
                fresh = settle() && nav()->topViewController() == here && !Alert::current();
            }
        }
    }

    static inline QtMessageHandler s_previousHandler = nullptr;
    static inline QAtomicInt s_refusals;

    QTemporaryDir m_data;
    SampleServerProcess m_server;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<AppDelegate> m_delegate;
    QByteArray m_log;
    std::set<QString> m_walked;
};

} // namespace LongTextSweep

Q_DECLARE_METATYPE(LongTextSweep::TextShape)
Q_DECLARE_METATYPE(LongTextSweep::ReplyShape)

namespace LongTextSweep {

// One program's share of the sweep: the cases whose index leaves `share` when divided by `shares`.
class Share
{
public:
    Share(int share, int shares) : m_share(share), m_shares(shares) {}

    void initTestCase()
    {
        QVERIFY(SignIn::freshStart());
        QString why;
        QVERIFY2(m_runner.start(&why), qPrintable(why));
        m_fields = m_runner.fields();
        QVERIFY(!m_fields.isEmpty());
        std::set<QString> wanted;
        for (const Field& field : std::as_const(m_fields))
            wanted.insert(roadKey(field));
        m_roads = m_runner.discover(wanted);
        // What could not be reached is said, for every share alike.
        std::set<QString> files;
        int fields = 0;
        std::set<QString> screens;
        for (const Field& field : std::as_const(m_fields)) {
            const auto road = m_roads.find(roadKey(field));
            if (!reachable(field)) {
                if (files.insert(field.file).second)
                    qInfo("not reached by any road: %s%s", qPrintable(field.file),
                          road == m_roads.end() ? ""
                                                : " (answered only to an account without a reply of its own, "
                                                  "and every account the data names has one)");
                continue;
            }
            ++fields;
            screens.insert(road->second.screen);
        }
        qInfo(
            "%d of %lld text fields reached, on %zu screens: %d cases of long texts in %zu shapes, and %lld "
            "of replies (%lld canned replies in %zu shapes); this program takes every %dth from %d",
            fields, m_fields.size(), screens.size(), fields * int(std::size(kTextShapes)),
            std::size(kTextShapes), qlonglong(replyFiles().size() * std::size(kReplyShapes)),
            qlonglong(replyFiles().size()), std::size(kReplyShapes), m_shares, m_share);
        for (const auto& [key, road] : m_roads)
            qInfo("road to %s: %s as %s, then %s -> %s", qPrintable(key), road.staff ? "staff" : "resident",
                  qPrintable(road.account), qPrintable(road.names.join(QStringLiteral(", "))),
                  qPrintable(road.screen));
    }

    void cleanupTestCase()
    {
        m_runner.stop();
        BuildSettings::clearOverrides();
    }

    // A case for each text field and each shape of text, in turn.
    void data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<TextShape>("shape");
        // Shape by shape, so that each program takes every shape of some fields.
        const qsizetype fields = m_fields.size();
        for (qsizetype i = m_share; i < fields * qsizetype(std::size(kTextShapes)); i += m_shares) {
            const Field& field = m_fields.at(i % fields);
            const TextShape shape = kTextShapes[i / fields];
            if (reachable(field))
                QTest::addRow("%s %s, %s", qPrintable(field.file),
                              qPrintable(field.path.join(QLatin1Char('.'))), nameOf(shape))
                    << int(i % fields) << shape;
        }
    }

    void run()
    {
        QFETCH(int, index);
        QFETCH(TextShape, shape);
        const Field field = m_fields.at(index);
        const Road road = m_roads.at(roadKey(field));
        const Runner::Figures plain = plainFigures(road);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(plain.asked.contains(servicePathOf(field.file)),
                 qPrintable(QStringLiteral("the road no longer asks for ") + servicePathOf(field.file)));

        const QJsonValue original = m_runner.readJson(field.file);
        const QString text = longText(shape);
        QVERIFY(m_runner.writeJson(field.file, JsonPaths::replaced(original, field.path, text)));
        const Runner::Figures with = m_runner.measure(road);
        QVERIFY(m_runner.writeJson(field.file, original));
        // The same screen with a short text of the shape in the field, where the long one has fewer stops
        // than the plain replies: a text where an id stands leaves out what it names, whatever its length.
        const auto withShortText = [&] {
            Runner::Figures figures;
            if (m_runner.writeJson(field.file, JsonPaths::replaced(original, field.path, text.left(8))))
                figures = m_runner.measure(road);
            m_runner.writeJson(field.file, original);
            return figures;
        };
        check(road, plain, with, withShortText);
    }

    // A case for each canned reply (one that rotates among several excepted: the server reads those) and
    // each shape of reply, in turn.
    void replyData()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<ReplyShape>("shape");
        const QStringList files = replyFiles();
        for (qsizetype i = m_share; i < files.size() * qsizetype(std::size(kReplyShapes)); i += m_shares) {
            const ReplyShape shape = kReplyShapes[i / files.size()];
            QTest::addRow("%s, %s", qPrintable(files.at(i % files.size())), nameOf(shape))
                << files.at(i % files.size()) << shape;
        }
    }

    // The door refuses the reply as one it cannot read (with the message, where the screen waits for it),
    // and the road goes on as far as it can without it.
    void replyRun()
    {
        QFETCH(QString, file);
        QFETCH(ReplyShape, shape);
        Field any;
        for (const Field& field : std::as_const(m_fields)) {
            if (field.file == file)
                any = field;
        }
        const Road road = m_roads.at(roadKey(any));
        const Runner::Figures plain = plainFigures(road);
        if (QTest::currentTestFailed())
            return;
        QFile source(m_runner.dataFolder() + QLatin1Char('/') + file);
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray original = source.readAll();
        source.close();
        QVERIFY(m_runner.writeBytes(file, replyOf(shape)));
        const Runner::Figures with = m_runner.measure(road);
        QVERIFY(m_runner.writeBytes(file, original));
        QVERIFY2(with.refused, "the reply was read");
        check(road, plain, with, {});
    }

private:
    // The canned replies a road reaches, but those that rotate among several.
    QStringList replyFiles() const
    {
        QStringList files;
        for (const Field& field : std::as_const(m_fields)) {
            if (reachable(field) && !field.file.endsWith(QLatin1String(".rotate.json")) &&
                !files.contains(field.file))
                files << field.file;
        }
        return files;
    }

    // The same road with the replies as they are, measured once per road (after a first opening, so that
    // fonts and the first build of each screen are not counted).
    Runner::Figures plainFigures(const Road& road)
    {
        const QString key = road.account + QLatin1Char('/') + road.names.join(QLatin1Char('/'));
        if (!m_plain.contains(key)) {
            m_runner.measure(road);
            m_plain.insert(key, m_runner.measure(road));
        }
        const Runner::Figures plain = m_plain.value(key);
        [&] {
            QVERIFY2(plain.reached && plain.failure.isEmpty(), qPrintable(plain.failure));
        }();
        return plain;
    }

    // What every case holds to: the window drawn and a back tap answered, the peak and what stays after
    // leaving within their bounds against the plain road, Tab going round the screen, and (for a text made
    // long) on the same screen every kind of stop that Tab reaches on it with a short text.
    void check(const Road& road, const Runner::Figures& plain, const Runner::Figures& with,
               const std::function<Runner::Figures()>& withShortText)
    {
        QVERIFY2(with.failure.isEmpty(), qPrintable(with.failure));
        qInfo("%s: %s%s%s, peak %+.1f MiB, after leaving %+.1f MiB against the plain replies; %lld stops",
              qPrintable(road.screen),
              with.reached ? "shown" : "the road stopped (the reply refused or read otherwise)",
              with.refused ? ", a reply refused" : "",
              with.message.isEmpty() ? "" : qPrintable(QStringLiteral(", \"%1\" shown").arg(with.message)),
              double(with.peak - plain.peak) / kMiB, double(with.after - plain.after) / kMiB,
              qlonglong(with.stops.size()));
#if !defined(__SANITIZE_ADDRESS__)
        // AddressSanitizer holds freed blocks and its own records: the plain build checks the memory.
        QVERIFY2(
            with.peak - plain.peak <= kPeakMost,
            qPrintable(QStringLiteral("%1 MiB more at the peak").arg(double(with.peak - plain.peak) / kMiB)));
        QVERIFY2(
            with.after - plain.after <= kAfterMost,
            qPrintable(
                QStringLiteral("%1 MiB more after leaving").arg(double(with.after - plain.after) / kMiB)));
#endif
        // Tab goes round every control the screen shows (on a screen where it did with the plain replies).
        if (plain.walkFaults.isEmpty())
            QVERIFY2(with.walkFaults.isEmpty(), qPrintable(with.walkFaults.join(QLatin1Char('\n'))));
        // With a text made long, the same screen has every kind of stop it has with a short text, the plain
        // one or (where that has more) a short one of the same shape. (A reply refused leaves out what it
        // would have brought: its rows, its tiles.)
        if (withShortText && with.reached && with.screen == plain.screen) {
            QStringList lost = TabWalk::lostStops(plain.stops, with.stops);
            if (!lost.isEmpty()) {
                const Runner::Figures shorter = withShortText();
                QVERIFY2(shorter.reached && shorter.screen == with.screen,
                         qPrintable(QStringLiteral("with a short text the road ends on ") + shorter.screen));
                lost = TabWalk::lostStops(shorter.stops, with.stops);
            }
            QVERIFY2(lost.isEmpty(),
                     qPrintable(QStringLiteral("Tab no longer reaches ") + lost.join(QStringLiteral(", "))));
        }
    }

public:
private:
    // Whether a road asks for the reply and the server answers it with this file: a shared reply of an action
    // that has replies per account goes only to the accounts without one.
    bool reachable(const Field& field) const
    {
        if (!m_roads.count(roadKey(field)))
            return false;
        return !accountOf(field.file).isEmpty() ||
               !QFileInfo(m_runner.dataFolder() + QLatin1Char('/') + servicePathOf(field.file)).isDir();
    }

    int m_share;
    int m_shares;
    Runner m_runner;
    QList<Field> m_fields;
    std::map<QString, Road> m_roads;
    QHash<QString, Runner::Figures> m_plain;
};

} // namespace LongTextSweep
