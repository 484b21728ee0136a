#include "Common/TextParts.h"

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
        if (behavior == Qt::KeepEmptyParts || partEnd > from)
            parts << text.mid(from, partEnd - from);
        if (end < 0)
            return parts;
        from = end + 1;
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
