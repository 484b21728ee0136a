#pragma once

#include <QByteArray>
#include <QJsonObject>

#include <optional>

class CallbackRequest;

// The reply side of every request: hands the reply, read off the main thread as the request ended (nulls
// turned into empty texts, texts and shape bounded: CallbackRequest::endWithResponse), to the request's
// callback, or shows a failure message in the progress overlay. Main thread only.
class NetResponseManager
{
public:
    static NetResponseManager* sharedInstance();
    static void destroyInstance();

    // The request ended with an HTTP response (whatever its status).
    void requestDidSuccess(CallbackRequest* request);
    // The request ended without a response: no connection, host unreachable, time-out. For a change whose
    // body went out the outcome is unknown (UnknownOutcome).
    void requestDidFailed(CallbackRequest* request);

    // The parsed reply of a body: the top-level JSON object with every null, at any depth, replaced by an
    // empty text; nothing when the body is not valid UTF-8, not JSON, or not an object at the top.
    static std::optional<QJsonObject> parseReply(const QByteArray& body);

private:
    NetResponseManager() = default;
};
