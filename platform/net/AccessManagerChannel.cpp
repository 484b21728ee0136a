/*
 * Turns an HttpRequest into a QNetworkReply on the channel's one manager, wrapped in an
 * AccessManagerReply under m_replies. Headers, transfer timeout and redirect policy go onto a
 * QNetworkRequest, then a GET, a multipart POST or a plain POST is sent. A sendOnce body goes out
 * through OnceBody devices owned by the reply or its multipart, so Qt keeps no copy to send again.
 */
#include "platform/net/AccessManagerChannel.h"

#include "platform/HttpRequest.h"
#include "platform/net/AccessManagerReply.h"
#include "platform/net/OnceBody.h"

#include <QHttpMultiPart>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {
QHttpMultiPart* multipartBody(const HttpRequest& request)
{
    auto* multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const HttpFormPart& formPart : request.formParts) {
        QHttpPart part;
        QString disposition = QStringLiteral("form-data; name=\"%1\"").arg(formPart.name);
        if (!formPart.fileName.isEmpty())
            disposition += QStringLiteral("; filename=\"%1\"").arg(formPart.fileName);
        part.setHeader(QNetworkRequest::ContentDispositionHeader, disposition);
        if (!formPart.contentType.isEmpty())
            part.setHeader(QNetworkRequest::ContentTypeHeader, formPart.contentType);
        // The whole body rewinds only when every part does: one part that cannot keeps Qt from sending it
        // again.
        if (request.sendOnce)
            part.setBodyDevice(new OnceBody(formPart.data, multiPart));
        else
            part.setBody(formPart.data);
        multiPart->append(part);
    }
    return multiPart;
}
} // namespace

HttpReply* AccessManagerChannel::send(const HttpRequest& request)
{
    QNetworkRequest networkRequest(request.url);
    for (const auto& [name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    networkRequest.setTransferTimeout(request.transferTimeoutMs);
    // NoLessSafe keeps this default: Qt follows redirects but never from https down to http.
    QNetworkRequest::RedirectPolicy policy = QNetworkRequest::NoLessSafeRedirectPolicy;
    switch (request.redirectPolicy) {
    case HttpRequest::RedirectPolicy::NoLessSafe:
        break;
    case HttpRequest::RedirectPolicy::Manual:
        policy = QNetworkRequest::ManualRedirectPolicy;
        break;
    case HttpRequest::RedirectPolicy::SameOrigin:
        // The reply allows each hop that stays on the origin (AccessManagerReply::onRedirected).
        policy = QNetworkRequest::UserVerifiedRedirectPolicy;
        break;
    }
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, policy);

    QNetworkReply* reply = nullptr;
    if (request.method == HttpRequest::Method::Get) {
        reply = m_manager.get(networkRequest);
    } else if (request.isMultipart()) {
        QHttpMultiPart* multiPart = multipartBody(request);
        const QByteArray type =
            request.contentType.isEmpty() ? QByteArrayLiteral("multipart/form-data") : request.contentType;
        networkRequest.setHeader(QNetworkRequest::ContentTypeHeader,
                                 type + QByteArrayLiteral("; boundary=") + multiPart->boundary());
        reply = m_manager.post(networkRequest, multiPart);
        // Under the reply, the parts live as long as the transfer that reads them and are deleted
        // with it.
        multiPart->setParent(reply);
    } else {
        // Without a declared type Qt would label any body as a form.
        if (!request.contentType.isEmpty())
            networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);
        if (request.sendOnce) {
            // Read from where it lies, with its length declared: Qt keeps no copy of its own to send again.
            auto* body = new OnceBody(request.body);
            // Declared up front: with buffering turned off next, Qt cannot read the body first to
            // learn its length.
            networkRequest.setHeader(QNetworkRequest::ContentLengthHeader, body->size());
            networkRequest.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
            reply = m_manager.post(networkRequest, body);
            // A child of the reply, where AccessManagerReply looks for OnceBody devices to allow a
            // rewind on a 307 or 308.
            body->setParent(reply);
        } else {
            reply = m_manager.post(networkRequest, request.body);
        }
    }
    // Its caller deletes the wrapper; any left go with m_replies, before the manager.
    return new AccessManagerReply(reply, request, &m_replies);
}
