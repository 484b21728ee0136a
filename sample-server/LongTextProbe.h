#pragma once

#include "tests/support/FixtureReply.h"
#include "tests/support/FixtureRequest.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <mutex>

// For the tests that look for a cut text going back to the server: watches what the sample server answers
// and receives, and writes what it finds to a file of lines of tab-separated words.
// - Recording: for each text of a request that a reply gave earlier (the same text, or one of the parts of a
// text joined with "#" or ",", on either side), where that reply had it, where the request put it, and how
// many replies were answered since that reply last had it, and the text's length:
//     match <reply path>|<keys to the text> <request path> <place in the request> <replies since> <length>
// - Lengthening: the text at one place of one action's reply (a service path and the keys and list indexes
// to it) becomes a long text, far over the bound that the app cuts texts to, each time it is answered
// ("lengthened <path>"); every request text that holds a run of that text is reported with its length, then
// the request itself:
//     cut <request path> <place in the request> <length>
//     request <path>
// A place in a request is a JSON body's keys joined by dots with list indexes in brackets, as the app names
// it ("AsList[0].DataStr"), a form field's name, or "body".
class LongTextProbe
{
public:
    struct Options
    {
        QString logFile;
        // The bound in UTF-16 units: the long text's first bound - 1 units are digits, then a pair of
        // surrogates stands across the bound, so what a cut leaves is one unit short of it.
        qsizetype bound = 0;
        bool record = false;
        // "<service path>|<key>.<index>.<key>"; empty: nothing is lengthened.
        QString lengthen;
    };

    explicit LongTextProbe(const Options& options);
    bool isActive() const { return m_log.isOpen(); }
    QString errorString() const { return m_error; }

    // The reply as the app is to get it; notes what it holds.
    FixtureReply replied(const FixtureRequest& request, FixtureReply reply);
    // Notes the texts a request carries; before it is answered.
    void received(const FixtureRequest& request);

    // The long text for a bound, and the run of it that marks a text taken from it.
    static QString longText(qsizetype bound);
    static QString mark();
    // Every text of a request with its place.
    static QList<std::pair<QString, QString>> textsOf(const FixtureRequest& request);

private:
    void write(const QStringList& words);

    Options m_options;
    QString m_lengthenPath;
    QStringList m_lengthenKeys;
    QString m_long;
    QFile m_log;
    QString m_error;
    std::mutex m_mutex;
    // Recording: the replies answered so far; each text a reply gave, with the places that gave it and the
    // count of replies when each last did; the matches written.
    qint64 m_replies = 0;
    QHash<QString, QHash<QString, qint64>> m_replied;
    QSet<QString> m_written;
};
