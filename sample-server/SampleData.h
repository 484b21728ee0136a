#pragma once

#include "sample-server/SampleRoad.h"
#include "tests/support/FixtureReply.h"
#include "tests/support/FixtureRequest.h"

#include <QHash>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The canned replies of the sample server, read from a data folder:
// - every POST of an action is first checked against who may call it (SampleAccess): the account comes
// from the request's "Session" alone, which a sign-in issued (AccountsRoad);
// - POST "services/GetUser.ashx" answers, for a request whose "UserID" field (JSON body or form) is a plain
// name (letters, digits, "_" and "-"), the JSON file <data>/services/GetUser.ashx/<UserID>.json when there
// is one, so that each demo account gets its own replies; otherwise, when
// <data>/services/GetUser.ashx.rotate.json holds a JSON list, the next element of that list, starting over
// after the last (counters that change from one poll to the next); otherwise the JSON file
// <data>/services/GetUser.ashx.json, or a failure envelope;
// - any other action with a folder of per-account files answers the file of the session's account;
// - POSTs of the actions that a road keeps state for (sample-server/roads/, SampleRoad.h) are answered by
// that road first;
// - GET "<path>" answers an uploaded file kept at that path, else the file <data>/static/<path> (images,
// pages), or 404;
// - "sms/send" and "sms/verify" are the sample SMS code gateway (SmsGateway).
// No request path can reach a file outside the data folder ("..", absolute paths, symbolic links leading
// out). Reads files, and turns the rotating lists and asks the roads under one lock, so it may serve several
// server threads at once; copies of one SampleData share the roads' state.
class SampleData
{
public:
    // Uploads are kept in `uploadFolder`, or in a temporary folder of the data's own when empty. Sessions
    // are issued at sign-in only, unless `sessions` says the canned ones are fixed (SampleContext::Sessions).
    explicit SampleData(const QString& directory, const QString& uploadFolder = QString(),
                        SampleContext::Sessions sessions = SampleContext::Sessions::Issued);

    bool isValid() const { return !m_root.isEmpty(); }
    QString directory() const { return m_root; }
    // Where the server is to write the file parts of requests as they arrive (UploadStore).
    QString incomingFolder() const;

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
    static QString accountFileName(const QString& account);

private:
    // The element of a rotating list to answer next, per path, and the roads with their state; shared by
    // the copies of one data folder.
    struct Rotation
    {
        Rotation(const QString& root, const QString& uploadFolder, SampleContext::Sessions sessions);
        std::mutex mutex;
        QHash<QString, qsizetype> next;
        SampleContext context;
        std::vector<std::unique_ptr<SampleRoad>> roads;
    };
    std::optional<QByteArray> rotatingReply(const QString& path) const;

    QString m_root; // canonical
    std::shared_ptr<Rotation> m_rotation;
};
