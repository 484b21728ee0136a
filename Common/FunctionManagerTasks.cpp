// The parts of FunctionManager that keep state for the whole run: the update check, the unread-counter poll
// and the login redirect, with the reply-envelope check every handler starts with.

#include "Common/FunctionManager.h"

#include "Common/TextParts.h"
#include "Common/net/CallbackRequest.h"
#include "Common/net/JsonReading.h"
#include "Common/net/NetDataManager.h"
#include "Common/net/ReplyReading.h"
#include "Common/session/ModelsManager.h"
#include "platform/Alert.h"
#include "platform/BuildSettings.h"
#include "platform/HttpRequest.h"
#include "platform/NavigationController.h"
#include "platform/NetModule.h"
#include "platform/NotificationCenter.h"
#include "platform/ProgressHud.h"
#include "platform/Screen.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {
Q_LOGGING_CATEGORY(lcCommon, "kestrune.common")

// One part of a version text: decimal digits only.
std::optional<qulonglong> versionNumber(const QString& part)
{
    if (part.isEmpty())
        return std::nullopt;
    for (const QChar c : part) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qulonglong n = part.toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

std::optional<QList<qulonglong>> versionNumbers(const QString& version)
{
    const QString text = version.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    QList<qulonglong> numbers;
    for (const QString& part : TextParts::split(text, QLatin1Char('.'))) {
        const auto n = versionNumber(part);
        if (!n)
            return std::nullopt;
        numbers.append(*n);
    }
    return numbers;
}
} // namespace

// --- Versions ----------------------------------------------------------------------------------------------

std::optional<int> FunctionManager::compareVersion(const QString& version, const QString& other)
{
    const auto a = versionNumbers(version);
    const auto b = versionNumbers(other);
    if (!a || !b)
        return std::nullopt;
    const qsizetype count = std::max(a->size(), b->size());
    for (qsizetype i = 0; i < count; ++i) {
        const qulonglong x = i < a->size() ? a->at(i) : 0;
        const qulonglong y = i < b->size() ? b->at(i) : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

bool FunctionManager::isOlderVersion(const QString& installed, const QString& latest)
{
    const auto order = compareVersion(installed, latest);
    return order && *order < 0;
}

// --- Update check ------------------------------------------------------------------------------------------

bool FunctionManager::isStoreBuild() const
{
    const QString storeBundleId = BuildSettings::value(QStringLiteral("StoreBundleID"));
    return !storeBundleId.isEmpty() && bundleID() == storeBundleId;
}

void FunctionManager::requestAppUpdate()
{
    if (isStoreBuild()) {
        requestAppVersionFromAppStore();
        return;
    }
    NetDataManager::sharedInstance()->requestAppUpdateInfoWithCallBack(
        [self = QPointer(this)](const QJsonObject& reply) {
            if (self)
                self->requestVersionInfoBack(reply);
        });
}

void FunctionManager::requestAppVersionFromAppStore()
{
    const QUrl url(BuildSettings::value(QStringLiteral("StoreLookupURL")));
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        qCWarning(lcCommon) << "update check: no usable store lookup address";
        return;
    }
    if (!m_storeLookupChannel)
        m_storeLookupChannel = NetModule::createChannel();
    // A newer check replaces one still running.
    if (m_storeLookup) {
        HttpReply* old = m_storeLookup;
        m_storeLookup = nullptr;
        old->disconnect(this);
        old->abort();
        old->deleteLater();
    }

    HttpRequest request(url);
    request.transferTimeoutMs = m_storeLookupTimeOutMs;
    request.wholeRequestLimitMs = m_storeLookupTimeOutMs;
    // A body larger than any lookup answer is given up as it comes.
    request.maxReplyBytes = kMaxStoreLookupBytes;
    HttpReply* reply = m_storeLookupChannel->send(request);
    m_storeLookup = reply;
    connect(reply, &HttpReply::finished, this, [this, reply] { storeLookupFinished(reply); });
}

void FunctionManager::storeLookupFinished(HttpReply* reply)
{
    reply->deleteLater();
    if (m_storeLookup == reply)
        m_storeLookup = nullptr;
    if (reply->hasError() || !reply->receivedResponse()) {
        qCInfo(lcCommon) << "update check: store lookup failed:" << reply->errorString();
        return;
    }
    const QByteArray body = reply->body();
    if (body.isEmpty() || body.size() > kMaxStoreLookupBytes) {
        qCInfo(lcCommon) << "update check: store lookup gave no usable body";
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    std::optional<QJsonObject> entry;
    if (error.error == QJsonParseError::NoError && document.isObject()) {
        const QJsonValue results = document.object().value(QStringLiteral("results"));
        if (results.isArray() && !results.toArray().isEmpty() && results.toArray().first().isObject())
            entry = results.toArray().first().toObject();
    }
    requestVersionInfoBack(entry);
}

void FunctionManager::requestVersionInfoBack(const std::optional<QJsonObject>& info)
{
    if (!info)
        return;

    QString latest;
    QString message;
    if (isStoreBuild()) {
        latest = textOf(info->value(QStringLiteral("version")));
        m_appDownloadUrl = textOf(info->value(QStringLiteral("trackViewUrl")));
        message = QStringLiteral("当前已有更新版本，是否更新？");
    } else {
        if (successCodeOf(*info) != 1)
            return;
        const QJsonObject data = info->value(QStringLiteral("Data")).toObject();
        latest = textOf(data.value(QStringLiteral("AppVersion")));
        m_appDownloadUrl = textOf(data.value(QStringLiteral("APPUrl")));
        message = textOf(data.value(QStringLiteral("Description")));
    }

    if (!isOlderVersion(getApplicationVersion(), latest))
        return;
    Alert::showAlert(QString(), message, QStringLiteral("取消"), {QStringLiteral("更新")},
                     [self = QPointer(this)](int index) {
                         if (self)
                             self->alertView(kUpdateAlertTag, index);
                     });
}

void FunctionManager::alertView(int tag, int clickedButtonAtIndex)
{
    if (tag != kUpdateAlertTag || clickedButtonAtIndex == 0)
        return;
    // openURL hands over http and https addresses only; anything else is dropped all the same.
    if (!openURL(m_appDownloadUrl))
        qCInfo(lcCommon) << "update check: the download address cannot be opened";
    m_appDownloadUrl.clear();
}

// --- Unread-counter poll -----------------------------------------------------------------------------------

void FunctionManager::startRequestNotRead()
{
    if (m_timer)
        return;
    m_timer = new QTimer(this);
    m_timer->setInterval(m_notReadIntervalMs);
    connect(m_timer, &QTimer::timeout, this, [this] { requestNotRead(); });
    m_timer->start();
}

void FunctionManager::setNotReadIntervalMs(int ms)
{
    m_notReadIntervalMs = ms;
    if (m_timer)
        m_timer->setInterval(ms);
}

CallbackRequest* FunctionManager::requestNotRead()
{
    ModelsManager* models = ModelsManager::sharedInstance();
    if (!models->userInfo().isLogin && !models->workerInfo().isLogin)
        return nullptr;
    return NetDataManager::sharedInstance()->fetchNotReadNumWithCallBack(
        [self = QPointer(this)](const QJsonObject& reply) {
            if (self)
                self->requestNotReadBack(reply);
        });
}

void FunctionManager::requestNotReadBack(const QJsonObject& reply)
{
    if (successCodeOf(reply) != 1)
        return;
    ModelsManager::sharedInstance()->setNoReadInfoWithData(reply.value(QStringLiteral("Data")));
    NotificationCenter::defaultCenter().post(QStringLiteral("updateNoReadInfo"));
}

// --- Login redirect ----------------------------------------------------------------------------------------

void FunctionManager::setLoginScreenFactory(LoginScreenFactory factory, const QMetaObject* loginScreenClass)
{
    m_loginScreenFactory = std::move(factory);
    m_loginScreenClass = loginScreenClass;
}

bool FunctionManager::isLoginScreen(const Screen* screen) const
{
    return screen && m_loginScreenClass && screen->metaObject()->inherits(m_loginScreenClass);
}

void FunctionManager::pushLoginScreen(NavigationController* nav)
{
    if (!nav)
        return;
    if (isLoginScreen(nav->topViewController()))
        return;
    if (!m_loginScreenFactory) {
        qCWarning(lcCommon) << "login redirect: no login screen registered";
        return;
    }
    if (Screen* login = m_loginScreenFactory())
        nav->push(login, true);
}

void FunctionManager::goToLoginWithNav(NavigationController* nav)
{
    ProgressHud::showError(QStringLiteral("请先登录"));
    pushLoginScreen(nav);
}

void FunctionManager::checkNeedLoginWithInfo(const QJsonObject& info, NavigationController* andNav)
{
    ProgressHud::showError(textOf(info.value(QStringLiteral("Result"))));
    if (successCodeOf(info) == -2)
        pushLoginScreen(andNav);
}

void FunctionManager::goToLoginViewWithNav(NavigationController* nav)
{
    QTimer::singleShot(m_loginViewDelayMs, this, [this, guarded = QPointer(nav)] {
        if (guarded)
            showLoginViewWithNav(guarded);
    });
}

void FunctionManager::showLoginViewWithNav(NavigationController* nav)
{
    pushLoginScreen(nav);
}

// --- Reply envelope ----------------------------------------------------------------------------------------

int FunctionManager::successCodeOf(const QJsonObject& reply)
{
    return ReplyReading::successCode(reply);
}

bool FunctionManager::checkReply(const QJsonObject& reply, NavigationController* nav)
{
    const int code = successCodeOf(reply);
    if (code == 1)
        return true;
    if (code == -2)
        sharedInstance()->goToLoginWithNav(nav);
    else
        ProgressHud::showError(textOf(reply.value(QStringLiteral("Result"))));
    return false;
}
