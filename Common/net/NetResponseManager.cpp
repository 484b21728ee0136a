#include "Common/net/NetResponseManager.h"

#include "Common/FunctionManager.h"
#include "Common/net/CallbackRequest.h"
#include "Common/net/JsonNullRewrite.h"
#include "Common/net/NetLog.h"
#include "platform/ProgressHud.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringDecoder>

namespace {
NetResponseManager* g_instance = nullptr;

bool isValidUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    Q_UNUSED(text);
    return !decoder.hasError();
}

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
    if (!isValidUtf8(body))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return JsonNullRewrite::replacingNulls(document.object());
}

void NetResponseManager::requestDidSuccess(CallbackRequest* request)
{
    qCDebug(lcNet) << "request did success"
                   << "act" << request->act() << "status" << request->responseStatusCode();

    const QByteArray& body = request->responseData();
    if (body.isEmpty()) {
        qCWarning(lcNet) << "empty reply body, act" << request->act();
        ProgressHud::showError(QStringLiteral("数据返回为空"));
        callNoReplyBlock(request);
        return;
    }

    const std::optional<QJsonObject> reply = parseReply(body);
    if (reply) {
        qCDebug(lcNet).noquote() << "reply:" << NetLog::textForLog(*reply);
        const QJsonValue result = reply->value(QStringLiteral("Result"));
        if (result.isString())
            qCDebug(lcNet).noquote() << "Result:" << result.toString();
    } else {
        // Not a JSON object: log its shape only, never text that might hold a secret.
        const QJsonDocument other = QJsonDocument::fromJson(body);
        if (other.isArray())
            qCDebug(lcNet).noquote() << "reply (not an object):" << NetLog::textForLog(other.array());
        else
            qCDebug(lcNet) << "reply is not JSON," << body.size() << "bytes";
    }

    if (const auto callback = request->callBackBlock()) {
        callback(reply.value_or(QJsonObject()));
        return;
    }

    // Without a callback (the push-id upload) the outcome is only logged.
    if (reply && FunctionManager::successCodeOf(*reply) == 1)
        qCDebug(lcNet) << "request success";
    else
        qCDebug(lcNet) << "request failed";
    if (reply)
        qCDebug(lcNet).noquote() << NetLog::textForLog(*reply);
    else
        ProgressHud::showError(QStringLiteral("数据返回有误"));
}

void NetResponseManager::requestDidFailed(CallbackRequest* request)
{
    qCWarning(lcNet) << "request did failed"
                     << "act" << request->act() << request->errorString();
    ProgressHud::showError(QStringLiteral("数据请求失败"));
    callNoReplyBlock(request);
}
