#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtGui/qpa/qplatforminputcontext.h>

// A stand-in input method for the tests, loaded as Qt's platform input context (QT_IM_MODULE=
// kestrune-composing, with Q_IMPORT_PLUGIN(ComposingInputContextPlugin) in the test program). It types into
// the focused field as an input method does: text it commits goes into the field, text it is composing stays
// beside it as the preedit, outside the field's text, until Qt asks the input method to commit (a focus
// change, QInputMethod::commit()); then it goes in as typed.
class ComposingInputContext : public QPlatformInputContext
{
public:
    // The one the application runs with, or nullptr when it runs with another.
    static ComposingInputContext* current();

    bool isValid() const override { return true; }
    void setFocusObject(QObject* object) override;
    void commit() override;
    void reset() override;

    // Commits `committed` into the focused field and goes on composing `composing`; false when no field
    // takes input method text.
    bool type(const QString& committed, const QString& composing);
    QString composing() const { return m_composing; }
    // How many times Qt asked for a commit.
    int commits() const { return m_commits; }

private:
    bool send(const QString& committed, const QString& composing);

    QPointer<QObject> m_focus;
    QString m_composing;
    int m_commits = 0;
};
