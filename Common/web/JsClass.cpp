/*
 * Answers calls a web page makes into the app by function name: sharing, opening a new screen,
 * going back, account read-outs and two alerts. callFromPage routes each name to a method, passing
 * the first argument as text. Account read-outs go only to pages whose origin matches the server
 * or mall base address; other pages get an empty string. Navigation needs a screen set through
 * setViewC, and opening and reloading go through the m_actions callbacks.
 */
#include "Common/web/JsClass.h"

#include "Common/TextBound.h"
#include "Common/session/ModelsManager.h"
#include "Common/web/ShareManager.h"
#include "platform/Alert.h"
#include "platform/BuildSettings.h"
#include "platform/NavigationController.h"
#include "platform/Screen.h"

#include <QJsonDocument>
#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcJs, "kestrune.web")

const QString answerDone = QStringLiteral("1");

// Only string values count: a number or null under the key gives nullopt, and callers fall back to
// their default.
std::optional<QString> textOf(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// -1 marks schemes that sameOrigin rejects.
int defaultPort(const QString& scheme)
{
    if (scheme == QLatin1String("http"))
        return 80;
    if (scheme == QLatin1String("https"))
        return 443;
    return -1;
}

// Accepts only strictly parsed http or https addresses with a host, in any letter case of the
// scheme.
bool isWebAddress(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}
} // namespace

JsClass::JsClass(QObject* parent) : QObject(parent) {}

Screen* JsClass::viewC() const
{
    return m_viewC;
}

void JsClass::setViewC(Screen* viewC)
{
    m_viewC = viewC;
}

QStringList JsClass::pageFunctions()
{
    return {QStringLiteral("share"),       QStringLiteral("openInNewWindow"),
            QStringLiteral("backAction"),  QStringLiteral("getAccount"),
            QStringLiteral("getUserId"),   QStringLiteral("getUserName"),
            QStringLiteral("getSession"),  QStringLiteral("getPassword"),
            QStringLiteral("shareAction"), QStringLiteral("shareActionWithString"),
            QStringLiteral("returnString")};
}

// Empty object for text TextBound refuses, for invalid JSON and for JSON whose top is not an
// object.
QJsonObject JsClass::objectFromJsonText(const QString& json)
{
    // A page's message is outside text like a reply: its texts are read within the same bound.
    const std::optional<QByteArray> bounded = TextBound::boundedJson(json.toUtf8());
    return bounded ? QJsonDocument::fromJson(*bounded).object() : QJsonObject();
}

// An absent port counts as the scheme's default, so an https address without a port matches the
// same host with port 443.
bool JsClass::sameOrigin(const QUrl& a, const QUrl& b)
{
    if (!a.isValid() || !b.isValid() || a.host().isEmpty() || b.host().isEmpty())
        return false;
    const QString scheme = a.scheme().toLower();
    if (defaultPort(scheme) < 0 || scheme != b.scheme().toLower())
        return false;
    return a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(defaultPort(scheme)) == b.port(defaultPort(scheme));
}

// An invalid base address matches nothing, since sameOrigin needs both sides valid.
bool JsClass::isTrustedPage(const QUrl& callerOrigin)
{
    for (const QString& base : {BuildSettings::serverBaseURL(), BuildSettings::mallBaseURL()}) {
        if (sameOrigin(callerOrigin, QUrl(base, QUrl::StrictMode)))
            return true;
    }
    return false;
}

std::optional<QString> JsClass::callFromPage(const QString& function, const QJsonArray& arguments,
                                             const QUrl& callerOrigin)
{
    // Pages pass text; anything else counts as text that gives no JSON object.
    const QJsonValue first = arguments.at(0);
    // An argument that is missing reads as undefined and so also becomes a null string.
    const QString argument = first.isString() ? first.toString() : QString();

    if (function == QLatin1String("share"))
        return share(argument);
    if (function == QLatin1String("openInNewWindow"))
        return openInNewWindow(argument);
    if (function == QLatin1String("backAction"))
        return backAction(argument);
    if (function == QLatin1String("shareAction")) {
        shareAction();
        return std::nullopt;
    }
    if (function == QLatin1String("shareActionWithString")) {
        shareActionWithString(TextBound::cut(argument));
        return std::nullopt;
    }
    if (function == QLatin1String("returnString"))
        return returnString();

    using ReadOut = QString (JsClass::*)() const;
    // Built once; each entry pairs a name with a const read-out called through its member pointer.
    static const QList<QPair<QString, ReadOut>> readOuts = {
        {QStringLiteral("getAccount"), &JsClass::getAccount},
        {QStringLiteral("getUserId"), &JsClass::getUserId},
        {QStringLiteral("getUserName"), &JsClass::getUserName},
        {QStringLiteral("getSession"), &JsClass::getSession},
        {QStringLiteral("getPassword"), &JsClass::getPassword},
    };
    for (const auto& [name, readOut] : readOuts) {
        if (function != name)
            continue;
        if (!isTrustedPage(callerOrigin)) {
            qCInfo(lcJs).noquote() << "account read-out refused to a page of"
                                   << callerOrigin.toString(QUrl::RemoveUserInfo);
            // Refusal answers an empty string rather than nullopt and logs the origin without user
            // info.
            return QString();
        }
        return (this->*readOut)();
    }
    return std::nullopt;
}

QString JsClass::share(const QString& json)
{
    const QJsonObject object = objectFromJsonText(json);
    if (object.isEmpty())
        return answerDone;
    const QString content = textOf(object, QStringLiteral("content")).value_or(QString());
    const QString webUrl = textOf(object, QStringLiteral("weburl")).value_or(QString());
    const std::optional<QString> imgUrl = textOf(object, QStringLiteral("imgurl"));
    // A missing or non-text imgurl is passed as an invalid QVariant, while content and weburl
    // default to empty strings.
    ShareManager::sharedInstance()->shareWithImage(imgUrl ? QVariant(*imgUrl) : QVariant(), content, webUrl);
    return answerDone;
}

QString JsClass::openInNewWindow(const QString& json)
{
    const QJsonObject object = objectFromJsonText(json);
    NavigationController* nav = m_viewC ? m_viewC->navigationController() : nullptr;
    // Without a navigation controller or an openPage action nothing opens, though the page still
    // gets the done answer.
    if (!nav || !m_actions.openPage)
        return answerDone;
    const QString title = textOf(object, QStringLiteral("title")).value_or(QStringLiteral("商城"));
    // Pages may open only web pages in a new screen.
    QString webUrl = textOf(object, QStringLiteral("weburl")).value_or(QString());
    // A non-web address becomes an empty one, so the new screen still opens but loads nothing.
    if (!isWebAddress(webUrl)) {
        if (!webUrl.isEmpty())
            qCInfo(lcJs) << "a page asked to open a non-web address; the new screen stays empty";
        webUrl.clear();
    }
    m_actions.openPage(title, webUrl);
    return answerDone;
}

QString JsClass::backAction(const QString& json)
{
    const QJsonObject object = objectFromJsonText(json);
    const QJsonValue reloadValue = object.value(QStringLiteral("reload"));
    // True for boolean true or any non-zero number; strings and other types read as false.
    const bool reload =
        reloadValue.isBool() ? reloadValue.toBool() : (reloadValue.isDouble() && reloadValue.toDouble() != 0);
    NavigationController* nav = m_viewC ? m_viewC->navigationController() : nullptr;
    if (!nav)
        return answerDone;
    if (reload) {
        const QList<Screen*> stack = nav->viewControllers();
        // With fewer than two screens, a reload request pops nothing at all.
        if (stack.size() < 2)
            return answerDone;
        if (m_actions.reloadPageScreen)
            m_actions.reloadPageScreen(stack.at(stack.size() - 2));
    }
    nav->pop(true);
    return answerDone;
}

// Returns the user id, the same field getUserId returns.
QString JsClass::getAccount() const
{
    return ModelsManager::sharedInstance()->userInfo().userId;
}

QString JsClass::getUserId() const
{
    return ModelsManager::sharedInstance()->userInfo().userId;
}

QString JsClass::getUserName() const
{
    return ModelsManager::sharedInstance()->userInfo().name;
}

QString JsClass::getSession() const
{
    return ModelsManager::sharedInstance()->userInfo().session;
}

QString JsClass::getPassword() const
{
    return ModelsManager::sharedInstance()->userInfo().password;
}

void JsClass::shareAction()
{
    Alert::showAlert(QStringLiteral("警告框"), QStringLiteral("没有内容"), QStringLiteral("好的"), {});
}

void JsClass::shareActionWithString(const QString& string)
{
    Alert::showAlert(QStringLiteral("警告框"), string, QStringLiteral("好的"), {});
}

QString JsClass::returnString() const
{
    return QStringLiteral("这是字符串abc");
}
