/*
 * Implements a pinyin-like platform input context for tests, and the plugin that makes it. Key
 * events pass through filterEvent before the app sees them: letters grow m_composing, Space
 * commits the table's conversion of it, Backspace shortens it, and any other non-modifier key
 * commits it and then goes through. Every change reaches the focused object through send(), which
 * delivers one QInputMethodEvent and records the new preedit only when delivery happened. Presses
 * it took are kept in m_takenDown so that their releases are swallowed too.
 */
#include "tests/support/ComposingInputContext.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatforminputcontextplugin_p.h>
#include <QtGui/qpa/qplatformintegration.h>

namespace {
// Matched case-insensitively by the plugin's create() against the key Qt asks for.
const QString kKey = QStringLiteral("kestrune-composing");

// Scan-code ids carry bit 32, so they never equal a bare key code: scan code 38 gives 0x100000026,
// while Qt::Key_A with no scan code stays 0x41.
quint64 keyOf(const QKeyEvent* key)
{
    // The scan code names the key whatever Shift makes of it.
    if (key->nativeScanCode() != 0)
        return (quint64(1) << 32) | key->nativeScanCode();
    return quint64(uint(key->key()));
}

// Keys that leave a running composition alone, so pressing Shift before a capital commits nothing
// by itself.
bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_CapsLock:
        return true;
    default:
        return false;
    }
}
} // namespace

class ComposingInputContextPlugin : public QPlatformInputContextPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QPlatformInputContextFactoryInterface_iid FILE "ComposingInputContext.json")
public:
    QPlatformInputContext* create(const QString& key, const QStringList&) override
    {
        // Any other key yields nullptr, and no context is made.
        return key.compare(kKey, Qt::CaseInsensitive) == 0 ? new ComposingInputContext : nullptr;
    }
};

ComposingInputContext* ComposingInputContext::current()
{
    QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration();
    return integration ? dynamic_cast<ComposingInputContext*>(integration->inputContext()) : nullptr;
}

QString ComposingInputContext::charactersOf(const QString& pinyin)
{
    static const QHash<QString, QString> table{
        {QStringLiteral("wang"), QStringLiteral("王")}, {QStringLiteral("jian"), QStringLiteral("建")},
        {QStringLiteral("guo"), QStringLiteral("国")},  {QStringLiteral("jianguo"), QStringLiteral("建国")},
        {QStringLiteral("shui"), QStringLiteral("水")}, {QStringLiteral("guan"), QStringLiteral("管")},
    };
    // The pinyin itself is the default value, so "xyz" commits "xyz"; whole strings are matched,
    // so "wangjian" is not split into two syllables.
    return table.value(pinyin, pinyin);
}

void ComposingInputContext::setFocusObject(QObject* object)
{
    m_focus = object;
}

QObject* ComposingInputContext::focusObject() const
{
    // The object Qt last set wins while it lives; QPointer turns null when that object is
    // destroyed, and the application's focus object is used instead, as it is before any
    // setFocusObject call.
    return m_focus ? m_focus.data() : QGuiApplication::focusObject();
}

bool ComposingInputContext::focusTakesText() const
{
    QObject* focus = focusObject();
    if (!focus)
        return false;
    // A receiver that ignores the query leaves the value invalid, which toBool reads as false.
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(focus, &query);
    return query.value(Qt::ImEnabled).toBool();
}

bool ComposingInputContext::send(const QString& committed, const QString& composing)
{
    QObject* focus = focusObject();
    if (!focus || !focusTakesText())
        return false;
    QList<QInputMethodEvent::Attribute> attributes;
    if (!composing.isEmpty())
        attributes << QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, int(composing.size()), 1);
    QInputMethodEvent event(composing, attributes);
    // One event carries both parts: the commit string goes into the field and the preedit replaces
    // the earlier one; an empty preedit ends the composition.
    event.setCommitString(committed);
    QCoreApplication::sendEvent(focus, &event);
    // Set only after delivery, so a refused send leaves the composition as it was.
    m_composing = composing;
    return true;
}

bool ComposingInputContext::type(const QString& committed, const QString& composing)
{
    return send(committed, composing);
}

void ComposingInputContext::commit()
{
    // Every request is counted, even with nothing composed; the preedit goes in as the typed
    // letters, not through charactersOf.
    ++m_commits;
    if (!m_composing.isEmpty())
        send(m_composing, QString());
}

void ComposingInputContext::reset()
{
    // What was being composed is dropped, as the platform's input methods drop it on a reset.
    m_composing.clear();
}

// Returning true keeps the event from the app.
bool ComposingInputContext::filterEvent(const QEvent* event)
{
    const QEvent::Type type = event->type();
    // While the focus takes no input-method text, keys pass untouched, so no composition starts or
    // changes.
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !focusTakesText())
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    const quint64 id = keyOf(key);
    const QString text = key->text();
    // Only the keypad flag is ignored, so Ctrl+a or any Shift-ed key is not plain.
    const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // A lower-case letter as the key reads now: what the composition is made of.
    const bool letter =
        plain && text.size() == 1 && text.at(0) >= QLatin1Char('a') && text.at(0) <= QLatin1Char('z');
    bool taken = false;
    if (type == QEvent::KeyRelease) {
        // A release is taken when its press was (found by id, even if Shift changed its text
        // meanwhile), or when it reads as a plain lower-case letter on its own.
        taken = m_takenDown.remove(id) || letter;
    } else if (letter) {
        // Letters append to the preedit: with "ji" composed, 'a' sends preedit "jia" and commits
        // nothing.
        taken = send(QString(), m_composing + text);
    } else if (!m_composing.isEmpty() && plain && key->key() == Qt::Key_Space) {
        // With "jianguo" composed, Space commits the table's characters and clears the preedit;
        // the space itself is taken.
        taken = send(charactersOf(m_composing), QString());
    } else if (!m_composing.isEmpty() && plain && key->key() == Qt::Key_Backspace) {
        // Backspace on "j" leaves an empty preedit, which ends the composition without committing
        // anything.
        taken = send(QString(), m_composing.chopped(1));
    } else if (!m_composing.isEmpty() && !isModifierKey(key->key())) {
        // Any other key ends the composition as it stands, and then goes to the app.
        send(charactersOf(m_composing), QString());
    }
    // Only presses enter m_takenDown; a taken release has already removed its id, or never had
    // one.
    if (taken) {
        ++m_keysTaken;
        if (type == QEvent::KeyPress)
            m_takenDown.insert(id);
    }
    return taken;
}

#include "ComposingInputContext.moc"
