#include "tests/support/ComposingInputContext.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatforminputcontextplugin_p.h>
#include <QtGui/qpa/qplatformintegration.h>

namespace {
const QString kKey = QStringLiteral("kestrune-composing");
} // namespace

class ComposingInputContextPlugin : public QPlatformInputContextPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QPlatformInputContextFactoryInterface_iid FILE "ComposingInputContext.json")
public:
    QPlatformInputContext* create(const QString& key, const QStringList&) override
    {
        return key.compare(kKey, Qt::CaseInsensitive) == 0 ? new ComposingInputContext : nullptr;
    }
};

ComposingInputContext* ComposingInputContext::current()
{
    QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration();
    return integration ? dynamic_cast<ComposingInputContext*>(integration->inputContext()) : nullptr;
}

void ComposingInputContext::setFocusObject(QObject* object)
{
    m_focus = object;
}

bool ComposingInputContext::send(const QString& committed, const QString& composing)
{
    QObject* focus = m_focus ? m_focus.data() : QGuiApplication::focusObject();
    if (!focus)
        return false;
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(focus, &query);
    if (!query.value(Qt::ImEnabled).toBool())
        return false;
    QList<QInputMethodEvent::Attribute> attributes;
    if (!composing.isEmpty())
        attributes << QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, int(composing.size()), 1);
    QInputMethodEvent event(composing, attributes);
    event.setCommitString(committed);
    QCoreApplication::sendEvent(focus, &event);
    m_composing = composing;
    return true;
}

bool ComposingInputContext::type(const QString& committed, const QString& composing)
{
    return send(committed, composing);
}

void ComposingInputContext::commit()
{
    ++m_commits;
    if (!m_composing.isEmpty())
        send(m_composing, QString());
}

void ComposingInputContext::reset()
{
    // What was being composed is dropped, as the platform's input methods drop it on a reset.
    m_composing.clear();
}

#include "ComposingInputContext.moc"
