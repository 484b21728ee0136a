/*
 * Walks a window's descendant widgets and reports line edits still at Qt's default maximum length
 * and editable text edits where Tab inserts a tab, one text line per widget.
 */
#include "tests/support/FieldCheck.h"

#include "platform/LineField.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

QStringList FieldCheck::faultyFields(const QWidget* window)
{
    QStringList found;
    if (!window)
        return found;
    for (const QWidget* w : window->findChildren<const QWidget*>()) {
        // findChildren also returns widgets of windows parented to this one; their window()
        // differs, so they are skipped.
        if (w->window() != window)
            continue;
        QString fault;
        if (const auto* line = qobject_cast<const QLineEdit*>(w)) {
            if (line->maxLength() == LineField::qtDefaultMaxLength)
                fault = QStringLiteral("keeps Qt's limit of 32767 characters");
        } else if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w)) {
            // Read-only inputs are never reported, because Tab types nothing into them.
            if (!plain->isReadOnly() && !plain->tabChangesFocus())
                fault = QStringLiteral("types a tab for the Tab key");
        } else if (const auto* rich = qobject_cast<const QTextEdit*>(w)) {
            if (!rich->isReadOnly() && !rich->tabChangesFocus())
                fault = QStringLiteral("types a tab for the Tab key");
        }
        // A QLineEdit named "name" gives: QLineEdit "name" keeps Qt's limit of 32767 characters.
        if (!fault.isEmpty())
            found << QStringLiteral("%1 \"%2\" %3")
                         .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), fault);
    }
    return found;
}
