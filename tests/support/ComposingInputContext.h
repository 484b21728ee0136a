#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QtGui/qpa/qplatforminputcontext.h>

// A stand-in input method for the tests, loaded as Qt's platform input context (QT_IM_MODULE=
// kestrune-composing, with Q_IMPORT_PLUGIN(ComposingInputContextPlugin) in the test program). It types into
// the focused field as an input method does: text it commits goes into the field, text it is composing stays
// beside it as the preedit, outside the field's text, until Qt asks the input method to commit (a focus
// change, QInputMethod::commit()); then it goes in as typed.
//
// Keys reach it as they reach an X input method, before the app sees them: the window system (Qt's xcb)
// hands it every press and release, and what it takes never reaches the app. Like a pinyin method it
// takes the lower-case letters (and their releases, as it reads them then: a letter let go after Shift
// reads as lower case) into the composition, and Space to commit the composition's characters; any other
// key first commits what is being composed and then goes on to the app as it came (capitals, digits,
// punctuation, Shift itself).
class ComposingInputContext : public QPlatformInputContext
{
public:
    // The one the application runs with, or nullptr when it runs with another.
    static ComposingInputContext* current();

    bool isValid() const override { return true; }
    void setFocusObject(QObject* object) override;
    void commit() override;
    void reset() override;
    bool filterEvent(const QEvent* event) override;

    // Commits `committed` into the focused field and goes on composing `composing`; false when no field
    // takes input method text.
    bool type(const QString& committed, const QString& composing);
    QString composing() const { return m_composing; }
    // How many times Qt asked for a commit.
    int commits() const { return m_commits; }
    // How many key events it took for itself (they never reached the app).
    int keysTaken() const { return m_keysTaken; }

    // The characters the composition of `pinyin` commits on Space: a few syllables of its own table,
    // anything else as typed.
    static QString charactersOf(const QString& pinyin);

private:
    bool send(const QString& committed, const QString& composing);
    bool focusTakesText() const;
    QObject* focusObject() const;

    QPointer<QObject> m_focus;
    QString m_composing;
    int m_commits = 0;
    int m_keysTaken = 0;
    // The keys whose press it took (by scan code, else key code): their releases are its too.
    QSet<quint64> m_takenDown;
};
