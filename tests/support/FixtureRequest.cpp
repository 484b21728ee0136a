/*
 * Lookup helpers over a received request, plus the URL-encoded parser used for query strings and
 * form bodies. Each lookup scans in sent order and returns the first match.
 */
#include "tests/support/FixtureRequest.h"

#include <QFile>
#include <QUrl>

QByteArray FixtureFilePart::head(qsizetype count) const
{
    // A spooled part is read from its file; a file that will not open gives an empty array.
    if (spoolPath.isEmpty())
        return data.left(count);
    QFile file(spoolPath);
    return file.open(QIODevice::ReadOnly) ? file.read(count) : QByteArray();
}

QByteArray FixtureRequest::header(const QByteArray& name) const
{
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

bool FixtureRequest::isMultipart() const
{
    // Trimmed and lowered, so " Multipart/Form-Data; boundary=x" still counts.
    return contentType.trimmed().toLower().startsWith("multipart/form-data");
}

bool FixtureRequest::isUrlEncoded() const
{
    return contentType.trimmed().toLower().startsWith("application/x-www-form-urlencoded");
}

QString FixtureRequest::queryValue(const QString& name) const
{
    for (const auto& item : query) {
        if (item.first == name)
            return item.second;
    }
    return {};
}

QString FixtureRequest::field(const QString& name) const
{
    for (const auto& item : formFields) {
        if (item.first == name)
            return item.second.isNull() ? QStringLiteral("") : item.second;
    }
    return {};
}

bool FixtureRequest::hasField(const QString& name) const
{
    for (const auto& item : formFields) {
        if (item.first == name)
            return true;
    }
    return false;
}

QStringList FixtureRequest::fieldNames() const
{
    QStringList names;
    for (const auto& item : formFields)
        names << item.first;
    return names;
}

const FixtureFilePart* FixtureRequest::file(const QString& name) const
{
    for (const auto& part : files) {
        if (part.name == name)
            return &part;
    }
    return nullptr;
}

QList<QPair<QString, QString>> FixtureRequest::parseUrlEncoded(const QByteArray& text)
{
    QList<QPair<QString, QString>> items;
    const auto decode = [](QByteArray part) {
        // "+" means a space only before percent-decoding, so an encoded "%2B" stays a plus sign.
        part.replace('+', ' ');
        return QUrl::fromPercentEncoding(part);
    };
    for (const QByteArray& pair : text.split('&')) {
        // Empty pieces, as in "a=1&&b=2" or after a trailing "&", are skipped.
        if (pair.isEmpty())
            continue;
        // Only the first '=' splits: "k=a=b" gives key "k" and value "a=b", and "flag" alone gives
        // an empty value.
        const qsizetype eq = pair.indexOf('=');
        if (eq < 0)
            items.append({decode(pair), QStringLiteral("")});
        else
            items.append({decode(pair.left(eq)), decode(pair.mid(eq + 1))});
    }
    return items;
}
