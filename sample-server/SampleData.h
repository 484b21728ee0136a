#pragma once

#include "FixtureReply.h"
#include "FixtureRequest.h"

#include <QHash>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

// The canned replies of the sample server, read from a data folder:
// - POST "services/GetUser.ashx" answers the JSON file <data>/services/GetUser.ashx.json, or a failure
// envelope; when <data>/services/GetUser.ashx.rotate.json holds a JSON list instead, each POST answers the
// next element of the list, starting over after the last (counters that change from one poll to the next);
// - GET "<path>" answers the file <data>/static/<path> (images, pages), or 404.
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

private:
    // The element of a rotating list to answer next, per path; shared by the copies of one data folder.
    struct Rotation
    {
        std::mutex mutex;
        QHash<QString, qsizetype> next;
    };
    std::optional<QByteArray> rotatingReply(const QString& path) const;

    QString m_root; // canonical
    std::shared_ptr<Rotation> m_rotation = std::make_shared<Rotation>();
};
