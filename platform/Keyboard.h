#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

class KeyboardPanel;
class QAbstractButton;
class QLineEdit;
class QWidget;

// Our stand-in for the phone's on-screen keyboard and its notifications (posted on the default
// NotificationCenter). It follows keyboard focus in the app: when an editable text input (QLineEdit,
// QTextEdit, QPlainTextEdit) inside a MainWindow gains focus, the keyboard posts begin editing for it (the
// field is the notification's object) and, if it was down, comes up (will show, did show). Focus moving to
// another text input ends the editing of the first and keeps the keyboard up; focus moving anywhere else
// ends the editing and takes the keyboard down (will hide, did hide).
//
// As on a phone, only a tap on a field or a request in code (setFocus) starts editing. Focus that Qt
// moves by itself does not: the first field of a window that becomes active, or the next field in the tab
// chain when the focused screen is hidden by a push or a pop (the Tab key itself does move editing). Such a
// field keeps its focus quietly until it is tapped. A window that becomes active again gives the keyboard
// back to the field it was editing. A field being edited that is hidden (its screen covered or popped) ends
// editing and loses focus.
//
// The keyboard itself is the platform's input panel (KeyboardPanel): editing asks it to come up, and the
// show and hide notifications follow what the panel does, with the rectangle it covers. Where there is no
// panel (a desktop) editing still begins and ends, but nothing comes up and nothing covers the window.
// Tests put in a panel of their own through setPanel, and drive it without real focus through
// beginEditing / endEditing / show / hide.
class Keyboard : public QObject
{
    Q_OBJECT
public:
    static inline const QString TextFieldDidBeginEditing = QStringLiteral("TextFieldTextDidBeginEditing");
    static inline const QString TextFieldDidEndEditing = QStringLiteral("TextFieldTextDidEndEditing");
    static inline const QString TextViewDidBeginEditing = QStringLiteral("TextViewTextDidBeginEditing");
    static inline const QString TextViewDidEndEditing = QStringLiteral("TextViewTextDidEndEditing");
    static inline const QString WillShow = QStringLiteral("KeyboardWillShow");
    static inline const QString DidShow = QStringLiteral("KeyboardDidShow");
    static inline const QString WillHide = QStringLiteral("KeyboardWillHide");
    static inline const QString DidHide = QStringLiteral("KeyboardDidHide");
    // userInfo of the show and hide notifications: the animation's duration in seconds (double) and
    // the keyboard's frame in window coordinates once it has moved (QRect).
    static inline const QString AnimationDurationKey = QStringLiteral("KeyboardAnimationDuration");
    static inline const QString FrameEndKey = QStringLiteral("KeyboardFrameEnd");

    // Starts following the app's focus (the main window does this); harmless to call again.
    static void install();

    static bool isVisible();
    // Where the panel covers the window, in window coordinates; empty while it is down or when the platform
    // cannot tell.
    static QRect frame();
    // The field being edited, or nullptr.
    static QWidget* editingWidget();

    // As focus would: ends the editing of the previous field, begins this one's and brings the keyboard up.
    static void beginEditing(QWidget* field);
    // Ends the current editing, if any, and takes the keyboard down.
    static void endEditing();
    // Ask the panel to come up or go down.
    static void show();
    static void hide();

    // The panel followed from now on; the keyboard owns it. nullptr: the platform's own again.
    static void setPanel(KeyboardPanel* panel);
    static KeyboardPanel* panel();

    // Duration of the keyboard's show and hide animations in seconds (0.25 unless a test shortens it).
    static void setAnimationDuration(double seconds);
    static double animationDuration();

    // Whether focus on this widget brings the keyboard up.
    static bool isTextInput(const QWidget* widget);

    // The return key of a form's last field submits the form: after what the field's own return does, the
    // button is pressed as a tap would (on the next turn of the event loop, when it is still shown and
    // enabled). For sign-in, password and code forms and reply bars.
    static void setReturnKeySubmits(QLineEdit* field, QAbstractButton* button);

private:
    explicit Keyboard(QObject* parent);
    static Keyboard* instance();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusChanged(QWidget* old, QWidget* now);
    void post(const QString& name);
    void panelChanged();
    void adoptPanel(KeyboardPanel* panel);

    bool m_visible = false;
    double m_duration = 0.25;
    QPointer<QWidget> m_editing;
    // The field that lost focus with its window, to be edited again when the window comes back.
    QPointer<QWidget> m_resume;
    // The reasons of the latest focus-in and focus-out, delivered just before focusChanged.
    QPointer<QWidget> m_lastFocusIn;
    Qt::FocusReason m_lastFocusReason = Qt::OtherFocusReason;
    QPointer<QWidget> m_lastFocusOut;
    bool m_tabKeyDown = false; // a focus move made by the Tab key is the user's own
    Qt::FocusReason m_lastFocusOutReason = Qt::OtherFocusReason;
    bool m_editingIsTextView = false;
    KeyboardPanel* m_panel = nullptr;
    QRect m_frame; // what the latest show notification told
};
