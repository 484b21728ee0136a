/*
 * Serves the notice lists to signed-in residents and to staff from one notice array read once from
 * the road's data file. reply checks method, path and sign-in, then picks the notices the caller
 * may read. rows sorts them newest first and strips the keys used only for choosing.
 */
#include "sample-server/roads/NoticesRoad.h"

#include "sample-server/SampleData.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

KESTRUNE_SAMPLE_ROAD(NoticesRoad);

namespace {
const QString kResident = QStringLiteral("services/GetNotification.ashx");
const QString kStaff = QStringLiteral("services/AdminGetNotification.ashx");

// A missing or non-numeric VillageID gives 0, and the resident list skips such notices.
qint64 estateOf(const QJsonObject& notice)
{
    return notice.value(QStringLiteral("VillageID")).toVariant().toLongLong();
}

// The rows as the app reads them, newest first, without the road's own keys.
QJsonArray rows(QList<QJsonObject> chosen)
{
    // CreateTime values are compared as strings in descending order; equal times keep their file
    // order because the sort is stable.
    std::stable_sort(chosen.begin(), chosen.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return a.value(QStringLiteral("CreateTime")).toString() >
               b.value(QStringLiteral("CreateTime")).toString();
    });
    QJsonArray list;
    for (QJsonObject notice : std::as_const(chosen)) {
        for (const char* key : {"VillageID", "Office", "Staff"})
            notice.remove(QLatin1String(key));
        list.append(notice);
    }
    return list;
}
} // namespace

const QJsonArray& NoticesRoad::notices(const SampleContext& context)
{
    // Cached after the first call even when empty: an empty name from fileInside, an unopenable
    // file or unparsable JSON leave an empty array for the road's lifetime.
    if (!m_notices) {
        QFile in(SampleData::fileInside(context.dataDirectory(), QStringLiteral("roads/NoticesRoad.json")));
        m_notices =
            in.fileName().isEmpty() || !in.open(QIODevice::ReadOnly)
                ? QJsonArray()
                : QJsonDocument::fromJson(in.readAll()).object().value(QStringLiteral("notices")).toArray();
    }
    return *m_notices;
}

std::optional<FixtureReply> NoticesRoad::reply(const FixtureRequest& request, SampleContext& context)
{
    // Both paths need a signed-in account before any notice is read.
    if (request.method != QLatin1String("POST") || (request.path != kResident && request.path != kStaff))
        return std::nullopt;
    const SampleAccount who = context.signedIn(request);
    if (!who.isValid())
        return SampleContext::notSignedIn();
    QList<QJsonObject> chosen;
    if (request.path == kResident) {
        // An absent or zero VillageID means every estate the resident serves. A positive one must
        // be an estate the resident serves, or the request is refused.
        const qint64 asked =
            SampleContext::fields(request).value(QStringLiteral("VillageID")).toVariant().toLongLong();
        if (!who.isResident() || (asked > 0 && !who.serves(asked)))
            return SampleContext::notAllowed();
        for (const QJsonValue& value : notices(context)) {
            const QJsonObject notice = value.toObject();
            const qint64 estate = estateOf(notice);
            // With asked 7, only notices of estate 7 pass; with asked 0, a notice of estate 9
            // passes if the resident serves 9.
            if (estate > 0 && (asked > 0 ? estate == asked : who.serves(estate)))
                chosen << notice;
        }
    } else {
        if (!who.has(SampleAccount::Notices))
            return SampleContext::notAllowed();
        for (const QJsonValue& value : notices(context)) {
            const QJsonObject notice = value.toObject();
            // Staff get every office notice whatever its estate, plus the staff notices of estates
            // they serve.
            if (notice.value(QStringLiteral("Office")).toBool() ||
                (notice.value(QStringLiteral("Staff")).toBool() && who.serves(estateOf(notice))))
                chosen << notice;
        }
    }
    return SampleContext::success(rows(chosen), QString());
}
