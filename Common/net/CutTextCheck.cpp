#include "Common/net/CutTextCheck.h"

#include "Common/TextBound.h"
#include "Common/net/CallbackRequest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace CutTextCheck {
namespace {

// `place` joined with the member or element that holds the text found under it.
QString placeIn(const QJsonValue& value, const QString& place)
{
    if (value.isString())
        return TextBound::mayBeCut(value.toString()) ? (place.isEmpty() ? QStringLiteral("body") : place)
                                                     : QString();
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            const QString found =
                placeIn(it.value(), place.isEmpty() ? it.key() : place + QLatin1Char('.') + it.key());
            if (!found.isEmpty())
                return found;
        }
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            const QString found = placeIn(array.at(i), place + QStringLiteral("[%1]").arg(i));
            if (!found.isEmpty())
                return found;
        }
    }
    return {};
}

} // namespace

QString cutTextIn(const QJsonValue& value)
{
    return placeIn(value, {});
}

QString cutTextInBody(const QByteArray& body)
{
    // A text of N units takes at least N bytes in UTF-8: a smaller body cannot hold one at the bound, and
    // every real request is far smaller.
    if (body.size() < TextBound::kMostChars - 1)
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error == QJsonParseError::NoError && document.isObject())
        return cutTextIn(document.object());
    if (error.error == QJsonParseError::NoError && document.isArray())
        return cutTextIn(document.array());
    // Not JSON: the body is one text as far as the server is concerned.
    return TextBound::mayBeCut(QString::fromUtf8(body)) ? QStringLiteral("body") : QString();
}

QString cutTextIn(const CallbackRequest& request)
{
    if (!request.isForm())
        return cutTextInBody(request.postBody());
    for (const auto& [name, value] : request.formFields().fields()) {
        if (TextBound::mayBeCut(value))
            return name;
    }
    return {};
}

} // namespace CutTextCheck
