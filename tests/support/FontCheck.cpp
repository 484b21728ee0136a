/*
 * Walks every visible top-level window together with all its descendants and, for each visible
 * widget that shows text, compares the family Qt actually resolves for its font with
 * MainScreen::fontFamily, collecting one readable line per mismatch. isTextWidget decides which
 * widgets are checked, and textOf supplies a short sample of their text so a line can be traced to
 * what is on screen.
 */
#include "tests/support/FontCheck.h"

#include "platform/MainScreen.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {
bool isTextWidget(const QWidget* w)
{
    // Combo boxes, spin boxes and menus are checked, but textOf returns nothing for them, so their
    // lines show empty quotes.
    return qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QMenu*>(w);
}

QString textOf(const QWidget* w)
{
    if (const auto* label = qobject_cast<const QLabel*>(w))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->text();
    // An empty line edit is identified by its placeholder, the text it actually draws.
    if (const auto* field = qobject_cast<const QLineEdit*>(w))
        return field->text().isEmpty() ? field->placeholderText() : field->text();
    if (const auto* edit = qobject_cast<const QTextEdit*>(w))
        return edit->toPlainText();
    if (const auto* edit = qobject_cast<const QPlainTextEdit*>(w))
        return edit->toPlainText();
    return {};
}
} // namespace

QStringList FontCheck::widgetsInOtherFamilies()
{
    const QString family = QString::fromLatin1(MainScreen::fontFamily);
    QStringList found;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        // findChildren leaves out the window itself, so it is prepended to be checked too.
        QList<QWidget*> widgets = top->findChildren<QWidget*>();
        widgets.prepend(top);
        for (const QWidget* w : std::as_const(widgets)) {
            if (!isTextWidget(w) || !w->isVisible())
                continue;
            // QFontInfo reports the family the font really matched, which differs from the
            // requested one when that family is unavailable.
            const QString resolved = QFontInfo(w->font()).family();
            if (resolved == family)
                continue;
            found << QStringLiteral("%1 \"%2\" (%3) draws in %4")
                         .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
                              textOf(w).left(40), resolved);
        }
    }
    return found;
}
