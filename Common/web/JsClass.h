#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class Screen;

// The object that pages of the mall screens reach as "WebApp": share, open a page in a new screen, close
// the screen, and read the signed-in resident's account. The read-outs answer only callers whose origin is
// one of the program's own servers (isTrustedPage); every other caller gets "".
//
// The object knows no screen class: the screen that shows the pages gives it what it may do with screens
// (ScreenActions).
//
// Page functions take JSON text; text that is not a JSON object counts as an object without keys, and a
// value of the wrong type counts as absent.
class JsClass : public QObject
{
    Q_OBJECT
public:
    explicit JsClass(QObject* parent = nullptr);

    // The screen that shows the pages (not owned).
    Screen* viewC() const;
    void setViewC(Screen* viewC);

    struct ScreenActions
    {
        // Pushes a new screen of pages on the stack of viewC, titled `title`, showing `url` (empty: none).
        std::function<void(const QString& title, const QString& url)> openPage;
        // Reloads the pages of `screen` when it is a screen of pages like viewC; anything else stays.
        std::function<void(Screen* screen)> reloadPageScreen;
    };
    void setScreenActions(ScreenActions actions) { m_actions = std::move(actions); }

    // Page operations. Each answers what the page function returns.
    QString share(const QString& json);
    QString openInNewWindow(const QString& json);
    QString backAction(const QString& json);
    QString getAccount() const;
    QString getUserId() const;
    QString getUserName() const;
    QString getSession() const;
    QString getPassword() const;
    void shareAction();
    void shareActionWithString(const QString& string);
    QString returnString() const;

    // The page functions offered, by name.
    static QStringList pageFunctions();
    // A call from a page: `callerOrigin` is the security origin of the calling frame. std::nullopt for
    // functions that answer nothing (and unknown ones).
    std::optional<QString> callFromPage(const QString& function, const QJsonArray& arguments,
                                        const QUrl& callerOrigin);

    // Whether a caller may read the account: its origin (scheme, host and port) is that of ServerBaseURL or
    // of MallBaseURL. Only the origin counts: paths are no boundary (a page may rewrite its own address,
    // and pages of one origin can script each other). Sandboxed and data: frames have no origin and are
    // never trusted.
    static bool isTrustedPage(const QUrl& callerOrigin);
    // Whether two addresses have one origin (scheme, host and port; http and https only).
    static bool sameOrigin(const QUrl& a, const QUrl& b);
    // The JSON object a text gives, its texts within the bound on outside text (TextBound); an empty object
    // for anything else, and for one whose value that goes back to the server is over the bound.
    static QJsonObject objectFromJsonText(const QString& json);

private:
    QPointer<Screen> m_viewC;
    ScreenActions m_actions;
};
