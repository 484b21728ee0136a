#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class Screen;

// The object that pages of the mall screens reach as "WebApp": share, open a page in a new screen, close
// the screen, and read the signed-in resident's account. The read-outs answer only pages of the program's
// own servers (isTrustedPage); every other caller gets "".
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
    // A call from a page: `callerOrigin` is the security origin of the calling frame, `pageUrl` the address
    // of the page in the main frame. std::nullopt for functions that answer nothing (and unknown ones).
    std::optional<QString> callFromPage(const QString& function, const QJsonArray& arguments,
                                        const QUrl& callerOrigin, const QUrl& pageUrl);

    // Whether a page may read the account: the page's address lies under ServerBaseURL or MallBaseURL
    // (same scheme, host and port, path under the base's path) and the calling frame has that base's origin.
    // Sandboxed and data: frames have no origin and are never trusted.
    static bool isTrustedPage(const QUrl& callerOrigin, const QUrl& pageUrl);
    // The JSON object a text gives; an empty object for anything else.
    static QJsonObject objectFromJsonText(const QString& json);

private:
    QPointer<Screen> m_viewC;
};
