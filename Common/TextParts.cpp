#include "Common/TextParts.h"

#include "Common/TextBound.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcTextParts, "kestrune.common")

namespace TextParts {

QStringList split(const QString& text, QChar separator, Qt::SplitBehavior behavior)
{
    QStringList parts;
    qsizetype from = 0;
    while (parts.size() < kMostParts) {
        const qsizetype end = text.indexOf(separator, from);
        const qsizetype partEnd = end < 0 ? text.size() : end;
        const bool kept = behavior == Qt::KeepEmptyParts || partEnd > from;
        if (end >= 0) {
            if (kept)
                parts << text.mid(from, partEnd - from);
            from = end + 1;
            continue;
        }
        // The last part of a text that may have been cut at the door may be cut too, and, short now, looks
        // whole: chosen, it would go back to the server as an answer or a path that was never sent.
        if (kept && TextBound::mayBeCut(text)) {
            qCWarning(lcTextParts).nospace().noquote()
                << "a text of " << text.size() << " characters may have been cut; its last part of "
                << partEnd - from << " characters after \"" << QString(separator) << "\" is left out";
        } else if (kept) {
            parts << text.mid(from, partEnd - from);
        }
        return parts;
    }
    // What follows the last part kept: nothing more when it is only empty parts that a skipping split drops.
    const QStringView rest = QStringView(text).sliced(from - 1);
    if (behavior == Qt::SkipEmptyParts && rest.count(separator) == rest.size())
        return parts;
    qCWarning(lcTextParts).nospace().noquote()
        << "a text of " << text.size() << " characters splits into more than " << kMostParts << " parts at \""
        << QString(separator) << "\"; the last " << rest.size() << " characters are left out";
    return parts;
}

} // namespace TextParts
