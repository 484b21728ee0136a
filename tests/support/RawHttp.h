#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QTcpSocket>

// Raw HTTP for the sample server's own tests, so that a request reaches the server exactly as written (paths
// with "..", announced sizes that are never sent) and an answer is read as the server wrote it.
namespace RawHttp {

struct Answer
{
    int status = 0;
    QByteArray contentType;
    QByteArray body;
};

// An answer's status line, content type and body; status 0 when the head never ended.
inline Answer parse(const QByteArray& raw)
{
    Answer answer;
    const qsizetype end = raw.indexOf("\r\n\r\n");
    if (end < 0)
        return answer;
    const QList<QByteArray> lines = raw.left(end).split('\n');
    answer.status = lines.value(0).split(' ').value(1).toInt();
    for (const QByteArray& line : lines) {
        if (line.toLower().startsWith("content-type:"))
            answer.contentType = line.mid(13).trimmed();
    }
    answer.body = raw.mid(end + 4);
    return answer;
}

// Reads what a connected socket receives until the server closes it (or nothing comes for `waitMs`).
inline Answer readUntilClosed(QTcpSocket& socket, int waitMs)
{
    QByteArray raw;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(waitMs))
        raw += socket.readAll();
    return parse(raw + socket.readAll());
}

// Sends `request` as it stands to 127.0.0.1:`port` and reads the answer; an empty answer when nothing
// connects.
inline Answer exchange(quint16 port, const QByteArray& request, int waitMs)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(waitMs))
        return {};
    socket.write(request);
    return readUntilClosed(socket, waitMs);
}

} // namespace RawHttp
