/*
 * Signs in at the local sample server by posting the phone and password as compact JSON with
 * cpp-httplib, then reads the reply as JSON. session() is built on reply() and returns only the
 * issued session.
 */
#include "tests/support/SampleSignIn.h"

#include <httplib.h>

#include <QJsonDocument>

namespace SampleSignIn {

QJsonObject reply(quint16 port, const QString& phone, Kind kind, const QString& password)
{
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    const QByteArray body =
        QJsonDocument(QJsonObject{{"UserID", phone}, {"UserPwd", password}}).toJson(QJsonDocument::Compact);
    // Staff accounts use the admin sign-in action, and residents use the other one.
    const char* action = kind == Kind::Staff ? "/services/AdminGetUser.ashx" : "/services/GetUser.ashx";
    const httplib::Result result = client.Post(action, body.toStdString(), "application/json");
    // No result (refused or timed out) or any status other than 200 gives an empty object; a body
    // that is not a JSON object also ends up empty.
    if (!result || result->status != 200)
        return {};
    return QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object();
}

QString session(quint16 port, const QString& phone, Kind kind, const QString& password)
{
    const QJsonObject answer = reply(port, phone, kind, password);
    // isSuccess must be exactly 1; a missing field reads as 0 and counts as a refusal.
    if (answer.value(QStringLiteral("isSuccess")).toInt() != 1)
        return {};
    return answer.value(QStringLiteral("Session")).toString();
}

} // namespace SampleSignIn
