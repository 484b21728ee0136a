/*
 * replied() records every text of a JSON reply under its place and can swap one place's text for a
 * long digit string. received() matches a request's texts against the recorded ones and looks for
 * runs of that long string. Both share the tables and the log behind one mutex, and nothing
 * happens unless the constructor opened the log.
 */
#include "sample-server/LongTextProbe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// Every text of `value` with its place: keys joined by dots, and list indexes as ".3" in a reply (the keys
// to lengthen) or as "[3]" in a request (as the app names a place it refuses to send).
enum class Indexes { Dotted, Bracketed };

// Walks the JSON tree depth first. Numbers, booleans and nulls are skipped, and a text at the top
// level keeps an empty place.
void collect(const QJsonValue& value, const QString& place, Indexes indexes,
             QList<std::pair<QString, QString>>& into)
{
    if (value.isString()) {
        into.append({place, value.toString()});
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            collect(it.value(), place.isEmpty() ? it.key() : place + QLatin1Char('.') + it.key(), indexes,
                    into);
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i)
            collect(array.at(i),
                    place +
                        (indexes == Indexes::Dotted ? QStringLiteral(".%1") : QStringLiteral("[%1]")).arg(i),
                    indexes, into);
    }
}

// `value` with the text at `keys` replaced; as it was when no text stands there.
QJsonValue replacedText(const QJsonValue& value, QStringList keys, const QString& with, bool* done)
{
    // Once the keys are used up, the target must be a text; otherwise done is false and the value
    // is kept. For keys Data.2.Name the walk goes object key Data, then list element 2, then key
    // Name.
    if (keys.isEmpty()) {
        *done = value.isString();
        return *done ? QJsonValue(with) : value;
    }
    const QString step = keys.takeFirst();
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        bool isIndex = false;
        const int index = step.toInt(&isIndex);
        // A step that is not an in-range index, or a key the object lacks, leaves the whole branch
        // unchanged and done as the caller set it.
        if (!isIndex || index < 0 || index >= array.size())
            return value;
        array.replace(index, replacedText(array.at(index), keys, with, done));
        return array;
    }
    if (!value.isObject() || !value.toObject().contains(step))
        return value;
    QJsonObject object = value.toObject();
    object.insert(step, replacedText(object.value(step), keys, with, done));
    return object;
}

// A text and, when it joins several with "#" or "," (options, ids), each of them: a request may carry one
// option of a reply's list, or join ids from several rows.
QStringList partsOf(const QString& text)
{
    static const QRegularExpression kJoints(QStringLiteral("[#,]"));
    QStringList parts;
    // The whole text comes first, and an empty text gives no parts. For "a#b,a" the list is
    // "a#b,a", "a", "b".
    if (!text.isEmpty())
        parts << text;
    if (text.contains(kJoints)) {
        for (const QString& part : text.split(kJoints, Qt::SkipEmptyParts)) {
            if (!parts.contains(part))
                parts << part;
        }
    }
    return parts;
}

} // namespace

LongTextProbe::LongTextProbe(const Options& options) : m_options(options)
{
    // Without a log file the probe stays inactive with no error. After any error the log is never
    // opened, so isActive() is false then too.
    if (options.logFile.isEmpty())
        return;
    if (options.bound < 2) {
        m_error = QStringLiteral("no bound for the long text");
        return;
    }
    if (!options.lengthen.isEmpty()) {
        const qsizetype bar = options.lengthen.indexOf(QLatin1Char('|'));
        // The service path must not be empty, so a bar at position 0 is refused as well as a
        // missing one.
        if (bar <= 0) {
            m_error = QStringLiteral("a place to lengthen is \"<service path>|<keys>\"");
            return;
        }
        m_lengthenPath = options.lengthen.left(bar);
        m_lengthenKeys = options.lengthen.mid(bar + 1).split(QLatin1Char('.'));
        m_long = longText(options.bound);
    }
    m_log.setFileName(options.logFile);
    if (!m_log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        m_error = m_log.errorString();
}

QString LongTextProbe::longText(qsizetype bound)
{
    QString text;
    text.reserve(2 * bound + 1);
    while (text.size() < bound - 1)
        text += QStringLiteral("0123456789");
    // For bound 5 the text is "0123" (bound - 1 units), then the two-unit surrogate pair at units
    // 4 and 5 straddling the bound, then digits up to 10 units. A cut to 5 units that does not
    // split the pair leaves 4.
    text.truncate(bound - 1);
    text += QStringLiteral("\U0001D7D8");
    while (text.size() < 2 * bound)
        text += QStringLiteral("0123456789");
    text.truncate(2 * bound);
    return text;
}

// A text taken from the long one holds these 40 digits only when at least 40 of its leading digits
// survive, that is, for a bound over 40.
QString LongTextProbe::mark()
{
    // Four turns of the digits: nothing else the app sends holds them.
    return QStringLiteral("0123456789").repeated(4);
}

QList<std::pair<QString, QString>> LongTextProbe::textsOf(const FixtureRequest& request)
{
    QList<std::pair<QString, QString>> texts;
    if (request.isJson)
        collect(request.json, QString(), Indexes::Bracketed, texts);
    for (const auto& [name, value] : request.formFields)
        texts.append({name, value});
    if (!request.isJson && request.formFields.isEmpty() && !request.body.isEmpty())
        texts.append({QStringLiteral("body"), QString::fromUtf8(request.body)});
    return texts;
}

void LongTextProbe::write(const QStringList& words)
{
    m_log.write(words.join(QLatin1Char('\t')).toUtf8() + '\n');
    // Flushed per line, so the file holds every line written so far while the server still runs.
    m_log.flush();
}

FixtureReply LongTextProbe::replied(const FixtureRequest& request, FixtureReply reply)
{
    if (!isActive())
        return reply;
    const bool lengthen = !m_lengthenPath.isEmpty() && request.path == m_lengthenPath;
    // With neither lengthening for this path nor recording there is nothing to do, and the reply
    // passes through unparsed.
    if (!lengthen && !m_options.record)
        return reply;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(reply.body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return reply;
    // Parsing happens before the lock; the lock guards the counter, the tables and the log.
    std::lock_guard lock(m_mutex);
    if (m_options.record) {
        ++m_replies;
        QList<std::pair<QString, QString>> texts;
        collect(document.object(), QString(), Indexes::Dotted, texts);
        for (const auto& [place, text] : std::as_const(texts)) {
            for (const QString& part : partsOf(text))
                m_replied[part].insert(request.path + QLatin1Char('|') + place, m_replies);
        }
    }
    if (lengthen) {
        bool done = false;
        const QJsonValue changed = replacedText(document.object(), m_lengthenKeys, m_long, &done);
        // When the keys do not reach a text, the body stays as it was and nothing is logged.
        if (done) {
            reply.body = QJsonDocument(changed.toObject()).toJson(QJsonDocument::Compact);
            write({QStringLiteral("lengthened"), request.path});
        }
    }
    return reply;
}

void LongTextProbe::received(const FixtureRequest& request)
{
    if (!isActive())
        return;
    const QList<std::pair<QString, QString>> texts = textsOf(request);
    std::lock_guard lock(m_mutex);
    if (!m_lengthenPath.isEmpty()) {
        const QString run = mark();
        for (const auto& [place, text] : texts) {
            if (text.contains(run))
                write({QStringLiteral("cut"), request.path, place, QString::number(text.size())});
        }
        write({QStringLiteral("request"), request.path});
    }
    if (!m_options.record)
        return;
    for (const auto& [place, text] : texts) {
        for (const QString& part : partsOf(text)) {
            const QHash<QString, qint64> from = m_replied.value(part);
            for (auto it = from.begin(); it != from.end(); ++it) {
                // The key joins the reply place, the request path and the request place, so each
                // pairing is written once per run however often it recurs.
                const QString key = it.key() + QLatin1Char('\t') + request.path + QLatin1Char('\t') + place;
                if (m_written.contains(key))
                    continue;
                m_written.insert(key);
                write({QStringLiteral("match"), it.key(), request.path, place,
                       QString::number(m_replies - *it), QString::number(part.size())});
            }
        }
    }
}
