#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

#include <utility>

// What the fixture server answers to a request. Build one with the factories and adjust it with the
// with...() modifiers: FixtureReply::json(obj).withDelay(300), FixtureReply::json(obj).hanging().
struct FixtureReply
{
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    // Further header lines ("Location" of a redirect).
    QList<std::pair<QByteArray, QByteArray>> headers;
    // Waits this long before answering (the server's stop cuts it short).
    int delayMs = 0;
    // Closes the connection without writing any reply. Qt sends a request again by itself when its
    // connection closes unanswered (unless it is sent once, HttpRequest::sendOnce), so a dropped request is
    // usually recorded more than once. FixtureServer::closeUnanswered drops a request's answer after its
    // responder carried it out.
    bool drop = false;
    // Waits until FixtureServer::releaseHung() (then answers as above) or the server stops (then drops).
    bool hang = false;
    // When positive, the body is streamed without a Content-Length: `body` repeated until this many bytes
    // are out (the last copy cut short), one copy at a time with `pieceDelayMs` between copies, chunked or,
    // with `closeDelimited`, ended by closing the connection.
    qint64 streamBytes = 0;
    int pieceDelayMs = 0;
    bool closeDelimited = false;

    static FixtureReply json(const QJsonObject& object, int status = 200)
    {
        FixtureReply r;
        r.status = status;
        r.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
        return r;
    }
    static FixtureReply bytes(const QByteArray& body, const QByteArray& contentType, int status = 200)
    {
        FixtureReply r;
        r.status = status;
        r.body = body;
        r.contentType = contentType;
        return r;
    }
    static FixtureReply text(const QByteArray& body, int status = 200)
    {
        return bytes(body, "text/plain; charset=utf-8", status);
    }
    static FixtureReply dropped()
    {
        FixtureReply r;
        r.drop = true;
        return r;
    }

    FixtureReply withHeader(const QByteArray& name, const QByteArray& value) const
    {
        FixtureReply r = *this;
        r.headers.append({name, value});
        return r;
    }
    FixtureReply withDelay(int ms) const
    {
        FixtureReply r = *this;
        r.delayMs = ms;
        return r;
    }
    FixtureReply streamed(qint64 bytes, int delayBetweenPiecesMs = 0, bool endByClosing = false) const
    {
        FixtureReply r = *this;
        r.streamBytes = bytes;
        r.pieceDelayMs = delayBetweenPiecesMs;
        r.closeDelimited = endByClosing;
        return r;
    }
    FixtureReply hanging() const
    {
        FixtureReply r = *this;
        r.hang = true;
        return r;
    }
};
