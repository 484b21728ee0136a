#include "Common/net/NetDataManager.h"

#include "Common/net/CutTextCheck.h"
#include "Common/net/JsonTextWriter.h"
#include "Common/net/NetActionTable.h"
#include "Common/net/NetLog.h"
#include "Common/net/NetResponseManager.h"
#include "platform/BuildSettings.h"
#include "platform/HttpChannel.h"
#include "platform/NetModule.h"
#include "platform/ProgressHud.h"

#include <QDateTime>
#include <QJsonDocument>

#include <algorithm>

#include <utility>

namespace {
NetDataManager* g_instance = nullptr;

// Qt's HTTP/1 connections per host and channel (access manager).
constexpr int kConnectionsPerManager = 6;

bool keepsLastRequest(const QJsonObject& appendData)
{
    return appendData.contains(QStringLiteral("noCancelLastRequest"));
}
} // namespace

NetDataManager* NetDataManager::sharedInstance()
{
    if (!g_instance)
        g_instance = new NetDataManager;
    return g_instance;
}

void NetDataManager::destroyInstance()
{
    delete g_instance;
    g_instance = nullptr;
}

NetDataManager::NetDataManager()
{
    // A setting that is missing or not a positive number leaves that limit at its usual value.
    const auto setting = [](const char* name, qint64 fallback) {
        bool ok = false;
        const qint64 value = BuildSettings::value(QLatin1String(name)).toLongLong(&ok);
        return ok && value > 0 ? value : fallback;
    };
    m_wholeRequestLimitMs = int(std::min<qint64>(setting("RequestLimitSeconds", 120), 24 * 3600) * 1000);
    m_maxReplyBytes = std::min<qint64>(setting("ReplySizeLimitMiB", 32), 1024) * 1024 * 1024;
}

NetDataManager::~NetDataManager()
{
    for (CallbackRequest* request : std::as_const(m_waiting))
        delete request;
    for (CallbackRequest* request : std::as_const(m_running)) {
        request->cancel();
        delete request;
    }
}

void NetDataManager::setMaxConcurrentOperationCount(int count)
{
    m_maxConcurrentOperationCount = qMax(1, count);
    startWaitingRequests();
}

void NetDataManager::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

double NetDataManager::currentTime() const
{
    if (m_clock)
        return m_clock();
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

QString NetDataManager::urlByAct(int act)
{
    return BuildSettings::serverBaseURL() + NetActionTable::pathByAct(act);
}

QString NetDataManager::getJsonStrFromData(const QJsonValue& data)
{
    return JsonTextWriter::write(data);
}

QJsonValue NetDataManager::getDataFromJson(const QString& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return QJsonValue(QJsonValue::Undefined);
    if (document.isObject())
        return document.object();
    if (document.isArray())
        return document.array();
    return QJsonValue(QJsonValue::Undefined);
}

CallbackRequest* NetDataManager::postData(const QByteArray& data, int act, const QJsonObject& appendData)
{
    if (!keepsLastRequest(appendData))
        stopRequestByAct(act);
    auto* request = new CallbackRequest(QUrl(urlByAct(act)), act, appendData, this);
    // Without a declared type Qt would label the body as a form.
    request->setPostBody(data, QByteArrayLiteral("application/json"));
    return enqueue(request);
}

CallbackRequest* NetDataManager::postData(const QByteArray& data, int act, const QJsonObject& appendData,
                                          CallbackBlock callbackBlock)
{
    CallbackRequest* request = postData(data, act, appendData);
    request->setCallBackBlock(std::move(callbackBlock));
    return request;
}

CallbackRequest* NetDataManager::sendJson(int act, const QJsonObject& body, CallbackBlock callbackBlock)
{
    stopRequestByAct(act);
    auto* request = new CallbackRequest(QUrl(urlByAct(act)), act, QJsonObject(), this);
    request->setJsonBody(body);
    request->setCallBackBlock(std::move(callbackBlock));
    return enqueue(request);
}

CallbackRequest* NetDataManager::postFileData(const FormFields& fields, int act,
                                              const QJsonObject& appendData, const QList<QByteArray>& data,
                                              CallbackBlock callbackBlock)
{
    if (!keepsLastRequest(appendData))
        stopRequestByAct(act);
    auto* request = new CallbackRequest(QUrl(urlByAct(act)), act, appendData, this);
    request->setFormData(fields, data);
    request->setCallBackBlock(std::move(callbackBlock));
    return enqueue(request);
}

CallbackRequest* NetDataManager::enqueue(CallbackRequest* request)
{
    request->setTimeoutMs(m_timeOutMs);
    request->setLimits(m_wholeRequestLimitMs, m_maxReplyBytes);
    qCDebug(lcNet).noquote() << "POST" << request->url().toString();
    connect(request, &CallbackRequest::ended, this, &NetDataManager::onRequestEnded);
    // Every change on the server goes under the blocking overlay, whatever the screen shows meanwhile, and
    // goes out once: the network never sends it again by itself.
    if (NetActionTable::changesServer(request->act())) {
        request->holdInput();
        request->setSendOnce(true);
    }
    m_waiting.append(request);
    emit requestQueued(request);
    // Transfers finish on the event loop, so a callback attached right after this returns is in time.
    startWaitingRequests();
    return request;
}

void NetDataManager::stopRequestByAct(int act)
{
    QList<CallbackRequest*> cancelled;
    for (auto* list : {&m_waiting, &m_running}) {
        for (auto it = list->begin(); it != list->end();) {
            if ((*it)->act() == act) {
                cancelled.append(*it);
                it = list->erase(it);
            } else {
                ++it;
            }
        }
    }
    for (CallbackRequest* request : std::as_const(cancelled)) {
        request->disconnect(this);
        request->cancel();
        if (HttpChannel* manager = m_managerByRequest.take(request))
            --m_transfersByManager[manager];
        request->deleteLater();
        qCDebug(lcNet) << "-----cancel a request";
    }
    if (!cancelled.isEmpty())
        startWaitingRequests();
}

HttpChannel* NetDataManager::managerWithFreeConnection()
{
    for (const auto& manager : m_managers) {
        if (m_transfersByManager.value(manager.get()) < kConnectionsPerManager)
            return manager.get();
    }
    // The first channel loads the network module.
    m_managers.push_back(NetModule::createChannel());
    return m_managers.back().get();
}

void NetDataManager::holdRequests(QObject* holder)
{
    m_held = true;
    disconnect(m_holderConnection);
    // A holder that goes away without releasing (the app is closing) takes the held requests with it:
    // they were built without the session and must not go out.
    m_holderConnection = connect(holder, &QObject::destroyed, this, [this] { dropHeldRequests(); });
}

void NetDataManager::releaseHeldRequests(const QString& session)
{
    if (!m_held)
        return;
    m_held = false;
    disconnect(m_holderConnection);
    // The requests were built while the session was still being read.
    for (CallbackRequest* request : std::as_const(m_waiting))
        request->replaceText(QStringLiteral("Session"), session);
    startWaitingRequests();
}

void NetDataManager::dropHeldRequests()
{
    if (!m_held)
        return;
    m_held = false;
    disconnect(m_holderConnection);
    const QList<CallbackRequest*> dropped = std::exchange(m_waiting, {});
    for (CallbackRequest* request : dropped) {
        request->disconnect(this);
        request->cancel();
        request->deleteLater();
    }
    if (!dropped.isEmpty())
        qCDebug(lcNet) << "dropped" << dropped.size() << "requests held for the session";
}

void NetDataManager::startWaitingRequests()
{
    if (m_held)
        return;
    while (m_running.size() < m_maxConcurrentOperationCount) {
        // A request whose photos are still being encoded keeps its place; those behind it go on. Looked up
        // afresh each time: starting a request may end one and come back here.
        const auto next = std::find_if(m_waiting.cbegin(), m_waiting.cend(),
                                       [](const CallbackRequest* r) { return !r->filesPending(); });
        if (next == m_waiting.cend())
            break;
        CallbackRequest* request = *next;
        m_waiting.erase(next);
        m_running.append(request);
        if (refusesCutText(request))
            continue;
        HttpChannel* manager = managerWithFreeConnection();
        ++m_transfersByManager[manager];
        m_managerByRequest.insert(request, manager);
        request->start(manager);
    }
}

bool NetDataManager::refusesCutText(CallbackRequest* request)
{
    const QString place = CutTextCheck::cutTextIn(*request);
    if (place.isEmpty())
        return false;
    // Where the text stands, never the text: it may be anything the server sent.
    qCWarning(lcNet).noquote() << "refused to send act" << request->act() << request->url().path() << "-"
                               << place << "holds a text that may have been cut";
    request->failBeforeStart(QStringLiteral("a text that may have been cut: ") + place);
    // It ends as a request without a reply, once the caller has set its blocks and shown its busy state; a
    // cancel meanwhile (the same action sent again, the screen gone) takes it out of the running ones first.
    QMetaObject::invokeMethod(
        request,
        [this, request] {
            if (!m_running.removeOne(request))
                return;
            request->disconnect(this);
            // The server's data is what is wrong: the form keeps what was typed and picked.
            ProgressHud::showError(QStringLiteral("数据返回有误"));
            if (const auto block = request->noReplyBlock())
                block();
            request->releaseInput();
            request->deleteLater();
            startWaitingRequests();
        },
        Qt::QueuedConnection);
    return true;
}

void NetDataManager::onRequestEnded(CallbackRequest* request)
{
    // Out of the lists before the callback runs: a callback that sends its action again must not cancel
    // the request it is handling.
    m_running.removeOne(request);
    if (HttpChannel* manager = m_managerByRequest.take(request))
        --m_transfersByManager[manager];
    request->disconnect(this);

    if (request->receivedResponse())
        NetResponseManager::sharedInstance()->requestDidSuccess(request);
    else
        NetResponseManager::sharedInstance()->requestDidFailed(request);
    // After the screen handled the outcome, so what it showed stays up and only stops blocking.
    request->releaseInput();
    request->deleteLater();
    startWaitingRequests();
}
