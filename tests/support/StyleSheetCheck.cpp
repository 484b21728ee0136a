/*
 * Walks the root and every widget below it, and for each one groups its direct children that carry
 * a style sheet by their class name plus sheet text. A child with a sheet that sits inside a
 * TableViewCell is reported on its own, and each group of kManySiblings or more is reported once.
 * failOnWidgetsStyledOneByOne turns a non-empty list into a Qt Test failure at the caller's file
 * and line.
 */
#include "tests/support/StyleSheetCheck.h"

#include "platform/TableViewCell.h"

#include <QHash>
#include <QTest>
#include <QWidget>

namespace {
// Fewer siblings than this sharing a sheet are a form's few fields, not widgets made in numbers.
constexpr qsizetype kManySiblings = 5;

// Class, object name and the sheet text itself, so the message shows which look was repeated.
QString describe(const QWidget* widget)
{
    return QStringLiteral("%1 \"%2\" (%3)")
        .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName(),
             widget->styleSheet());
}

bool insideListRow(const QWidget* widget)
{
    // Starts at the widget itself, so a TableViewCell that carries a sheet counts too.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<const TableViewCell*>(w))
            return true;
    }
    return false;
}
} // namespace

QStringList widgetsStyledOneByOne(const QWidget* root)
{
    QStringList offenders;
    if (!root)
        return offenders;
    // The root is a parent here, so its children are checked; the root's own sheet is never looked
    // at.
    QList<const QWidget*> parents{root};
    parents += root->findChildren<const QWidget*>();
    for (const QWidget* parent : std::as_const(parents)) {
        // Made anew for each parent, so only siblings are grouped: one sheet under different
        // parents never adds up. The key is the class name followed by the sheet, e.g.
        // "QPushButton" + "color: red".
        QHash<QString, QList<const QWidget*>> sameSheet;
        for (const QWidget* child : parent->findChildren<const QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->styleSheet().isEmpty())
                continue;
            // A list-row child is reported alone and kept out of the groups, so it is never named
            // twice.
            if (insideListRow(child))
                offenders << QStringLiteral("in a list row: ") + describe(child);
            else
                sameSheet[QString::fromLatin1(child->metaObject()->className()) + child->styleSheet()]
                    << child;
        }
        for (const QList<const QWidget*>& group : std::as_const(sameSheet)) {
            // Four identical tiles pass; five give one line naming the first of them.
            if (group.size() >= kManySiblings)
                offenders << QStringLiteral("%1 siblings each with the sheet of ").arg(group.size()) +
                                 describe(group.first());
        }
    }
    return offenders;
}

void failOnWidgetsStyledOneByOne(const QWidget* root, const char* file, int line)
{
    const QStringList offenders = widgetsStyledOneByOne(root);
    if (offenders.isEmpty())
        return;
    const QByteArray message =
        "Widgets carry their own style sheet where the look belongs in the palette or one sheet on their "
        "holder:\n  " +
        offenders.join(QStringLiteral("\n  ")).toUtf8();
    QTest::qFail(message.constData(), file, line);
}
