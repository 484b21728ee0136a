#include "sample-server/SampleRoad.h"

#include "sample-server/SampleData.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <map>

namespace {
std::map<std::string, SampleRoadRegistration::Factory>& registry()
{
    static std::map<std::string, SampleRoadRegistration::Factory> roads;
    return roads;
}

QJsonObject readObject(const QString& path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}
} // namespace

SampleRoadRegistration::SampleRoadRegistration(const char* name, Factory make)
{
    registry()[name] = std::move(make);
}

std::vector<std::unique_ptr<SampleRoad>> makeSampleRoads()
{
    std::vector<std::unique_ptr<SampleRoad>> roads;
    for (const auto& [name, make] : registry())
        roads.push_back(make());
    return roads;
}

SampleContext::SampleContext(QString dataDirectory) : m_data(std::move(dataDirectory))
{
    if (m_data.isEmpty())
        return;
    // The canned sign-in replies name each account's session.
    for (const QString& action :
         {QStringLiteral("services/GetUser.ashx"), QStringLiteral("services/AdminGetUser.ashx")}) {
        const QDir dir(m_data + QLatin1Char('/') + action);
        for (const QString& name : dir.entryList({QStringLiteral("*.json")}, QDir::Files)) {
            const QJsonObject reply =
                readObject(SampleData::fileInside(m_data, action + QLatin1Char('/') + name));
            const QString session = reply.value(QStringLiteral("Session")).toString();
            if (!session.isEmpty())
                m_accountBySession.insert(session, name.chopped(5));
        }
    }
}

QString SampleContext::account(const FixtureRequest& request) const
{
    const QJsonObject values = fields(request);
    const QString session = values.value(QStringLiteral("Session")).toString();
    if (const auto it = m_accountBySession.constFind(session);
        !session.isEmpty() && it != m_accountBySession.cend())
        return *it;
    return values.value(QStringLiteral("UserID")).toString();
}

void SampleContext::addSession(const QString& session, const QString& account)
{
    if (!session.isEmpty())
        m_accountBySession.insert(session, account);
}

QJsonObject SampleContext::fields(const FixtureRequest& request)
{
    if (request.isJson)
        return request.json;
    QJsonObject values;
    for (const auto& [key, value] : request.formFields) {
        if (!values.contains(key))
            values.insert(key, value);
    }
    return values;
}

std::optional<QJsonObject> SampleContext::canned(const QString& path, const QString& account) const
{
    QString file;
    if (!account.isEmpty())
        file = SampleData::fileInside(m_data, path + QLatin1Char('/') + account + QStringLiteral(".json"));
    if (file.isEmpty())
        file = SampleData::fileInside(m_data, path + QStringLiteral(".json"));
    if (file.isEmpty())
        return std::nullopt;
    return readObject(file);
}

FixtureReply SampleContext::success(const QJsonValue& data, const QString& result)
{
    FixtureReply reply = FixtureReply::json({{QStringLiteral("isSuccess"), 1},
                                             {QStringLiteral("Result"), result},
                                             {QStringLiteral("Data"), data}});
    reply.contentType = "application/json; charset=utf-8";
    return reply;
}

FixtureReply SampleContext::failure(const QString& result, int code)
{
    FixtureReply reply = FixtureReply::json({{QStringLiteral("isSuccess"), code},
                                             {QStringLiteral("Result"), result},
                                             {QStringLiteral("Data"), QString()}});
    reply.contentType = "application/json; charset=utf-8";
    return reply;
}
