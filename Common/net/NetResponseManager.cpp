#include "Common/net/NetResponseManager.h"

#include "Common/FunctionManager.h"
#include "Common/net/CallbackRequest.h"
#include "Common/net/NetLog.h"
#include "Common/net/ReplyReading.h"
#include "Common/net/UnknownOutcome.h"
#include "platform/ProgressHud.h"

#include <QScopeGuard>

namespace {
NetResponseManager* g_instance = nullptr;

void callNoReplyBlock(CallbackRequest* request)
{
    if (const auto block = request->noReplyBlock())
        block();
}
} // namespace

NetResponseManager* NetResponseManager::sharedInstance()
{
    if (!g_instance)
        g_instance = new NetResponseManager;
    return g_instance;
}

void NetResponseManager::destroyInstance()
{
    delete g_instance;
    g_instance = nullptr;
}

std::optional<QJsonObject> NetResponseManager::parseReply(const QByteArray& body)
{
    return ReplyReading::parse(body);
}

void NetResponseManager::requestDidSuccess(CallbackRequest* request)
{
    // The default log names the request and its sizes; bodies only go to the debug output.
    qCInfo(lcNet).noquote() << "request did success:"
                            << "POST"
                            << "act" << request->act() << request->url().path() << "status"
                            << request->responseStatusCode() << "sent" << request->sentBytes()
                            << "bytes, received" << request->receivedBytes() << "bytes";

    if (request->receivedBytes() == 0) {
        qCWarning(lcNet) << "empty reply body, act" << request->act();
        ProgressHud::showError(QStringLiteral("数据返回为空"));
        callNoReplyBlock(request);
        return;
    }

    // Read off the main thread as the request ended (CallbackRequest::endWithResponse), and taken from the
    // request, so that the tree goes once the screen has read it, off the main thread too.
    std::optional<QJsonObject> reply = request->takeReply();
    const auto letGo = qScopeGuard([&reply] { CallbackRequest::letGo(std::exchange(reply, std::nullopt)); });
    ReplyReading::logReply(request->act(), request->takeResponseData(), reply);
    if (!reply)
        qCWarning(lcNet) << "unreadable reply, act" << request->act();

    if (const auto callback = request->callBackBlock()) {
        callback(reply.value_or(QJsonObject()));
        // The callback takes its failure path, which shows the reply's (absent) "Result": the user is told
        // what went wrong instead of an empty message.
        if (!reply && ProgressHud::state() == ProgressHud::State::Error && ProgressHud::text().isEmpty())
            ProgressHud::showError(QStringLiteral("数据返回有误"));
        return;
    }

    // Without a callback (the push-id upload) the outcome is only logged.
    if (reply && FunctionManager::successCodeOf(*reply) == 1)
        qCDebug(lcNet) << "request success";
    else
        qCDebug(lcNet) << "request failed";
    if (!reply)
        ProgressHud::showError(QStringLiteral("数据返回有误"));
}

void NetResponseManager::requestDidFailed(CallbackRequest* request)
{
    qCWarning(lcNet).noquote() << "request did failed:"
                               << "POST"
                               << "act" << request->act() << request->url().path() << "sent"
                               << request->sentBytes() << "bytes," << request->errorString();
    // A change whose body went out may have been carried out: the user is told so, and its list is asked
    // again before anything can be sent.
    if (request->outcomeUnknown())
        UnknownOutcome::report(request->act());
    else
        ProgressHud::showError(QStringLiteral("数据请求失败"));
    callNoReplyBlock(request);
}
