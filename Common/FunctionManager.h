#pragma once

#include "platform/HttpChannel.h"
#include "platform/HttpReply.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QTextOption>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class CallbackRequest;
class NavigationController;
class QLabel;
class QTimer;
class QWidget;
class Screen;
class TableViewCell;

// The helper hub shared by every screen: facts about the application and the device, the input rules of
// the forms, request-state names, text measurement for hand-made layouts, server addresses, links, phone
// calls and date helpers. The stateless helpers are static, so they can be called on the class or on the
// shared instance alike. The shared instance also runs what lives for the whole run: the update check, the
// unread-counter poll and the login redirect. Main thread only.
class FunctionManager : public QObject
{
    Q_OBJECT
public:
    static FunctionManager* sharedInstance();
    static void destroyInstance();

    // Facts of the build and the device.
    static QString getApplicationVersion();
    static QString getApplicationName();
    static QString getApplicationID();
    static QString bundleID();
    static QString getIosVersion();  // the operating system's version text
    static QString getDeviceModel(); // the machine field of uname()

    static void showAlertWithTitle(const QString& title, const QString& andText);
    static void showAlert(const QString& text);

    // Input rules. Each rule must hold for the whole text; a null text fails every rule.
    static bool validatePhone(const QString& phone);       // 10 characters or more
    static bool validatePassword(const QString& password); // 6 to 20 ASCII letters or digits
    static bool checkIsNum(const QString& text);           // 0 to 15 digits or points
    static bool validateEmail(const QString& email);
    static bool validateNickname(const QString& nickname); // 4 to 8 ideographs
    static bool validateIdentityCard(const QString& identityCard);

    // Name of a service request's state ("ServiceState" 1 to 7); "" for any other code.
    static QString repairNameByStatus(qint64 status);

    // The size the label's text needs in the label's font and wrapping, within the label's width and 999
    // points of height, plus 1 on each side. Any fixType other than 0 fixes the height at the label's and
    // finds the width within 999 points.
    static QSizeF getFitSizeWithLabel(const QLabel* label, int withFixType = 0);
    // The height of the label's text within its width, plus 2, cut to a whole number.
    static int heightForLabel(const QLabel* label);
    static int heightForStr(const QString& str, const QFont& andFont, QTextOption::WrapMode andLineBreakMode,
                            int andWidth);

    static QImage imageWithColor(const QColor& color);
    // The nearest list cell that holds the view, searching from its parent upward; nullptr when none.
    static TableViewCell* cellForChildView(QWidget* view);

    // The server's base URL followed by the path exactly as given. A result that would leave the base's
    // scheme, host or port is refused: null, and so is one longer than the app opens
    // (WebView::kMaxAddressLength), before it is parsed.
    static QString fullPathWithUrl(const QString& url);
    // Opens an http or https address in the system's browser; anything else does nothing.
    static bool openURL(const QString& url);
    // Calls the number (digits and "+*#-" of it); nothing for an empty number.
    static bool makeCall(const QString& phone);

    // Weekday of a "yyyy-MM-dd HH:mm:ss" text, 1 Sunday to 7 Saturday; 0 when it does not read.
    static int getWeekFromString(const QString& text);
    // The date cut to its whole hour, as "yyyy-MM-dd HH:mm:ss".
    static QString stringFromDate(const QDateTime& date);
    // The text read with the format; an invalid date when it does not fit.
    static QDateTime dateFromString(const QString& text, const QString& andFormat);
    // "year", "month", "day", "hour", "min", "second", "week" (week of the year, weeks starting on Sunday,
    // the first holding 1 January) and "weekday" (1 Sunday to 7 Saturday), each as decimal text.
    static QVariantMap getDateArrayWithTime(const QDateTime& date);

    // --- Versions ------------------------------------------------------------------------------------------

    // Order of two dotted version texts, compared number by number ("1.10" after "1.9"); missing numbers
    // count as 0, so "1.2" equals "1.2.0". Negative, 0 or positive as `version` orders before, with or after
    // `other`; nothing when either text is not decimal numbers joined by single points.
    static std::optional<int> compareVersion(const QString& version, const QString& other);
    // True exactly when `latest` is a newer version than `installed`; false when either does not read.
    static bool isOlderVersion(const QString& installed, const QString& latest);

    // --- Update check --------------------------------------------------------------------------------------

    // Once per launch. The store build (bundleID() equals a non-empty StoreBundleID setting) asks the store
    // lookup service (StoreLookupURL); any other build asks the server (action 86). When the installed
    // version is older than the latest, an alert offers "更新", which opens appDownloadUrl (http or https
    // only).
    void requestAppUpdate();
    // The store lookup. The transfer runs inside Qt Network and its answer arrives on the main thread as an
    // event, so the interface never waits for it; the body is capped (kMaxStoreLookupBytes), so reading it
    // on the main thread stays short too. Any failure ends the check silently.
    void requestAppVersionFromAppStore();
    // Decides and shows the offer: the store's entry (store build) or the server's reply (other builds);
    // nothing given ends the check.
    void requestVersionInfoBack(const std::optional<QJsonObject>& info);
    // The answer of the update alert (tag kUpdateAlertTag): any button but the first opens appDownloadUrl
    // when it is an http or https address, then forgets it.
    void alertView(int tag, int clickedButtonAtIndex);

    // The download address of the version last offered; null when none.
    QString appDownloadUrl() const { return m_appDownloadUrl; }
    void setAppDownloadUrl(const QString& url) { m_appDownloadUrl = url; }

    static constexpr int kUpdateAlertTag = 1;
    static constexpr qint64 kMaxStoreLookupBytes = 256 * 1024;
    // Tests shorten it.
    void setStoreLookupTimeOutMs(int ms) { m_storeLookupTimeOutMs = ms; }
    // True while a store lookup is under way.
    bool isStoreLookupRunning() const { return !m_storeLookup.isNull(); }

    // --- Unread-counter poll -------------------------------------------------------------------------------

    // Starts the repeating poll timer unless it already runs; the first poll comes one interval later.
    // The timer is never stopped: it goes on across sign-outs, polling only while someone is signed in.
    void startRequestNotRead();
    // One poll (action 84) when a resident or a staff member is signed in; nothing (nullptr) otherwise.
    CallbackRequest* requestNotRead();
    // A successful reply replaces the unread table with its "Data" and posts "updateNoReadInfo"; any other
    // reply is ignored (no message, the table stays).
    void requestNotReadBack(const QJsonObject& reply);

    // The poll timer; nullptr before startRequestNotRead().
    QTimer* timer() const { return m_timer; }
    static constexpr int kDefaultNotReadIntervalMs = 60 * 1000;
    int notReadIntervalMs() const { return m_notReadIntervalMs; }
    // Tests shorten it; a running timer takes the new interval.
    void setNotReadIntervalMs(int ms);

    // --- Login redirect ------------------------------------------------------------------------------------

    // The login screen lives in the app, which registers it at start-up:
    //     FunctionManager::sharedInstance()->registerLoginScreen<LoginViewController>();
    // The class tells whether the top of a stack already is a login screen.
    using LoginScreenFactory = std::function<Screen*()>;
    void setLoginScreenFactory(LoginScreenFactory factory, const QMetaObject* loginScreenClass);
    template <class T> void registerLoginScreen()
    {
        setLoginScreenFactory([] { return new T; }, &T::staticMetaObject);
    }
    // True when the screen is of the registered login class (or a subclass of it).
    bool isLoginScreen(const Screen* screen) const;

    // An expired session: shows "请先登录" and pushes a new login screen, animated, above the current one
    // (nothing is cleared or popped). No second login screen when the top of the stack already is one, as
    // several requests of a screen can come back expired at once.
    void goToLoginWithNav(NavigationController* nav);
    // Shows the reply's "Result" as an error; on "isSuccess" -2 also pushes a login screen.
    void checkNeedLoginWithInfo(const QJsonObject& info, NavigationController* andNav);
    // showLoginViewWithNav() after a short delay (loginViewDelayMs).
    void goToLoginViewWithNav(NavigationController* nav);
    // Pushes a login screen, animated, without a message (not above another login screen).
    void showLoginViewWithNav(NavigationController* nav);

    int loginViewDelayMs() const { return m_loginViewDelayMs; }
    void setLoginViewDelayMs(int ms) { m_loginViewDelayMs = ms; }

    // --- Reply envelope ------------------------------------------------------------------------------------

    // "isSuccess" as an integer (ReplyReading::successCode): a whole JSON number or a text holding just one;
    // anything else (true, 1.5, "1abc", missing) is 0. The one reading of it, sign-in included.
    static int successCodeOf(const QJsonObject& reply);
    // The check every reply handler starts with. True on "isSuccess" 1. Otherwise false, after handling it:
    // -2 runs goToLoginWithNav(nav); any other value shows the reply's "Result" as an error.
    //     void OrdersViewController::listBack(const QJsonObject& reply)
    //     {
    //         if (!FunctionManager::checkReply(reply, navigationController()))
    //             return;
    //         ... read "Data"
    //     }
    static bool checkReply(const QJsonObject& reply, NavigationController* nav);

private:
    FunctionManager() = default;

    bool isStoreBuild() const;
    void storeLookupFinished(HttpReply* reply);
    void pushLoginScreen(NavigationController* nav);

    QString m_appDownloadUrl;
    // Made with the first lookup (it loads the network module).
    std::unique_ptr<HttpChannel> m_storeLookupChannel;
    QPointer<HttpReply> m_storeLookup;
    int m_storeLookupTimeOutMs = 30000;

    QTimer* m_timer = nullptr;
    int m_notReadIntervalMs = kDefaultNotReadIntervalMs;

    LoginScreenFactory m_loginScreenFactory;
    const QMetaObject* m_loginScreenClass = nullptr;
    int m_loginViewDelayMs = 500;
};
