#include "Common/net/ReplyReading.h"

#include "Common/net/JsonNullRewrite.h"
#include "Common/net/NetLog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringDecoder>

#include <algorithm>

namespace ReplyReading {

bool isValidUtf8(const QByteArray& bytes)
{
    // Decoded in slices and thrown away: a 32 MiB reply must not cost another 64 MiB of text. Each slice
    // ends before a character that starts in it, so every slice is checked on its own.
    constexpr qsizetype kSlice = 64 * 1024;
    const auto isContinuation = [&bytes](qsizetype i) {
        return (uchar(bytes.at(i)) & 0xC0) == 0x80;
    };
    qsizetype at = 0;
    while (at < bytes.size()) {
        qsizetype end = std::min(at + kSlice, bytes.size());
        for (int back = 0; back < 3 && end < bytes.size() && end > at + 1 && isContinuation(end); ++back)
            --end;
        const QByteArrayView slice(bytes.constData() + at, end - at);
        at = end;
        // An ASCII slice needs no decoding.
        if (std::all_of(slice.begin(), slice.end(), [](char c) { return (uchar(c) & 0x80) == 0; }))
            continue;
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(slice);
        Q_UNUSED(text);
        if (decoder.hasError())
            return false;
    }
    return true;
}

std::optional<QJsonObject> parse(const QByteArray& body)
{
    if (!isValidUtf8(body))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return JsonNullRewrite::replacingNulls(document.object());
}

void logReply(int act, const QByteArray& body, const std::optional<QJsonObject>& reply)
{
    if (!lcNet().isDebugEnabled())
        return;
    if (reply) {
        qCDebug(lcNet).noquote() << "reply of act" << act << ":" << NetLog::textForLog(*reply);
        const QJsonValue result = reply->value(QStringLiteral("Result"));
        if (result.isString())
            qCDebug(lcNet).noquote() << "Result:" << result.toString();
        return;
    }
    // Not a JSON object: a list is shown redacted; anything else by its size only, never as text that
    // might hold a secret.
    const QJsonDocument other = QJsonDocument::fromJson(body);
    if (other.isArray())
        qCDebug(lcNet).noquote() << "reply of act" << act
                                 << "(not an object):" << NetLog::textForLog(other.array());
    else
        qCDebug(lcNet) << "reply of act" << act << "is not JSON," << body.size() << "bytes";
}

} // namespace ReplyReading
