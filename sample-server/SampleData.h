#pragma once

#include "FixtureReply.h"
#include "FixtureRequest.h"

#include <QString>

// The canned replies of the sample server, read from a data folder:
// - POST "services/GetUser.ashx" answers, for a request whose "UserID" field (JSON body or form) is a plain
// name (letters, digits, "_" and "-"), the JSON file <data>/services/GetUser.ashx/<UserID>.json when there
// is one, so that each demo account gets its own replies; otherwise the JSON file
// <data>/services/GetUser.ashx.json, or a failure envelope;
// - GET "<path>" answers the file <data>/static/<path> (images, pages), or 404;
// - "sms/send" and "sms/verify" are the sample SMS code gateway (SmsGateway).
// No request path can reach a file outside the data folder ("..", absolute paths, symbolic links leading
// out). Only reads files, so it may serve several server threads at once.
class SampleData
{
public:
    explicit SampleData(const QString& directory);

    bool isValid() const { return !m_root.isEmpty(); }
    QString directory() const { return m_root; }

    FixtureReply reply(const FixtureRequest& request) const;

    // The canonical path of the regular file at `relative` inside `base`, or an empty text when there is none
    // or the path would leave `base`.
    static QString fileInside(const QString& base, const QString& relative);
    static QByteArray contentTypeFor(const QString& fileName);
    static QByteArray missingActionBody();
    // The request field that picks an account's own reply file.
    static inline const QString kAccountField = QStringLiteral("UserID");
    // The account's reply file name ("<value>.json") when the request carries a plain account value;
    // empty otherwise.
    static QString accountFileName(const FixtureRequest& request);

private:
    QString m_root; // canonical
};
