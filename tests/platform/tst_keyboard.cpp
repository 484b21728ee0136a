/*
 * Checks how Keyboard turns focus changes in a window into editing and show/hide notifications.
 * Each test builds its own Form of fields on a Screen inside a MainWindow and records what
 * NotificationCenter posts through a NotificationLog. Focus is driven by clicks, setFocus, Tab,
 * hiding, window activation or direct Keyboard calls, and the recorded entries are compared in
 * order. init installs a FixedKeyboardPanel before each test and cleanup hides the keyboard. Where
 * a log is created matters: notifications posted before it exists are not recorded.
 */
#include "platform/Keyboard.h"
#include "platform/KeyboardPanel.h"
#include "platform/MainWindow.h"
#include "platform/NavigationController.h"
#include "platform/NotificationCenter.h"
#include "platform/Screen.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

namespace {
// Records the keyboard's notifications as "name" or "name:<object name>".
class NotificationLog : public QObject
{
public:
    // Subscribes this one object to all eight keyboard notifications with the same handler, so
    // entries hold them in the order they are posted, whatever their kind.
    NotificationLog()
    {
        for (const QString& name :
             {Keyboard::TextFieldDidBeginEditing, Keyboard::TextFieldDidEndEditing,
              Keyboard::TextViewDidBeginEditing, Keyboard::TextViewDidEndEditing, Keyboard::WillShow,
              Keyboard::DidShow, Keyboard::WillHide, Keyboard::DidHide}) {
            // A notification without an object is logged by name alone, e.g. WillShow; one tied to
            // a widget gets its object name appended, e.g. TextFieldDidBeginEditing followed by
            // ":name".
            NotificationCenter::defaultCenter().addObserver(this, name, [this](const Notification& n) {
                entries << (n.object ? n.name + ":" + n.object->objectName() : n.name);
                infos << n.userInfo;
            });
        }
    }
    // Returns the entries since the last take and empties them, so each comparison sees only what
    // the step just before it posted. infos is never cleared, so infos.last() is the latest
    // userInfo since the log was made.
    QStringList take()
    {
        const QStringList list = entries;
        entries.clear();
        return list;
    }
    QStringList entries;
    QList<QVariantMap> infos;
};

// Six widgets, 40 pixels apart down the screen's left edge, shown in a MainWindow under a
// NavigationController whose root is the screen. Their object names are what NotificationLog
// appends to entries.
struct Form
{
    Form()
    {
        screen = new Screen;
        // Names the widget, parents it to the screen and places it at x 10 and the given y, 200 by
        // 30, so no two overlap.
        auto add = [this](QWidget* w, const char* name, int y) {
            w->setObjectName(name);
            w->setParent(screen);
            w->setGeometry(10, y, 200, 30);
        };
        add(name = new QLineEdit, "name", 10);
        add(phone = new QLineEdit, "phone", 50);
        add(note = new QTextEdit, "note", 90);
        add(plain = new QPlainTextEdit, "plain", 130);
        auto* readOnly = new QLineEdit;
        readOnly->setReadOnly(true);
        // Read-only, so it can take focus while the tests expect no editing to start for it.
        add(locked = readOnly, "locked", 170);
        add(button = new QPushButton("ok"), "button", 210);
        // The window is shown in the constructor, so a Form is on screen as soon as it exists;
        // most tests still wait for it to be active before clicking.
        window.setRootViewController(new NavigationController(screen));
        window.show();
    }
    MainWindow window;
    Screen* screen;
    QLineEdit* name;
    QLineEdit* phone;
    QTextEdit* note;
    QPlainTextEdit* plain;
    QWidget* locked;
    QPushButton* button;
};
} // namespace

class TestKeyboard : public QObject
{
    Q_OBJECT

private slots:
    // A phone's panel unless a test says otherwise.
    void init() { Keyboard::setPanel(new FixedKeyboardPanel); }
    // Hides the keyboard after every test, so none starts with it up even if the previous one
    // stopped midway.
    void cleanup() { Keyboard::hide(); }

    void focusDrivesEditingAndKeyboard()
    {
        Form form;
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        NotificationLog log;
        // Sets the duration carried in the show notification's userInfo; the end of the test sets
        // 0.25 again.
        Keyboard::setAnimationDuration(0.3);

        QTest::mouseClick(form.name, Qt::LeftButton);
        QCOMPARE(log.take(), QStringList({Keyboard::TextFieldDidBeginEditing + ":name", Keyboard::WillShow,
                                          Keyboard::DidShow}));
        QVERIFY(Keyboard::isVisible());
        QCOMPARE(Keyboard::editingWidget(), form.name);
        QCOMPARE(log.infos.last().value(Keyboard::AnimationDurationKey).toDouble(), 0.3);
        // The end frame is the 216-pixel panel at the bottom of a 320 by 568 area: y = 568 − 216 =
        // 352.
        QCOMPARE(log.infos.last().value(Keyboard::FrameEndKey).toRect(), QRect(0, 568 - 216, 320, 216));

        // Another field: the first one ends, the keyboard stays up.
        QTest::mouseClick(form.phone, Qt::LeftButton);
        QCOMPARE(log.take(), QStringList({Keyboard::TextFieldDidEndEditing + ":name",
                                          Keyboard::TextFieldDidBeginEditing + ":phone"}));

        // Multi-line inputs are text views.
        QTest::mouseClick(form.note->viewport(), Qt::LeftButton);
        QCOMPARE(log.take(), QStringList({Keyboard::TextFieldDidEndEditing + ":phone",
                                          Keyboard::TextViewDidBeginEditing + ":note"}));
        form.plain->setFocus();
        QCOMPARE(log.take(), QStringList({Keyboard::TextViewDidEndEditing + ":note",
                                          Keyboard::TextViewDidBeginEditing + ":plain"}));
        // The Tab key moves editing to the next field too.
        form.name->setFocus();
        // Drops the notifications of the setFocus just above, so the comparison after Tab sees
        // only what Tab caused.
        log.take();
        QTest::keyClick(form.name, Qt::Key_Tab);
        QVERIFY(form.phone->hasFocus());
        QCOMPARE(log.take(), QStringList({Keyboard::TextFieldDidEndEditing + ":name",
                                          Keyboard::TextFieldDidBeginEditing + ":phone"}));
        form.plain->setFocus();
        log.take();

        // A button takes the focus: editing ends and the keyboard goes down.
        form.button->setFocus(Qt::MouseFocusReason);
        QCOMPARE(log.take(), QStringList({Keyboard::TextViewDidEndEditing + ":plain", Keyboard::WillHide,
                                          Keyboard::DidHide}));
        QVERIFY(!Keyboard::isVisible());
        QCOMPARE(Keyboard::editingWidget(), nullptr);
        Keyboard::setAnimationDuration(0.25);
    }

    void focusQtMovesByItselfBringsNoKeyboard()
    {
        // Made before the Form, so a notification from the window's first activation would be
        // recorded and the emptiness check below has meaning.
        NotificationLog log;
        Form form;
        // The window's first field gets focus when the window becomes active: no keyboard for that.
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        QTRY_VERIFY(form.name->hasFocus());
        QVERIFY(log.take().isEmpty());
        QVERIFY(!Keyboard::isVisible());
        // Qt moves focus along the tab chain when the focused widget hides: no keyboard for that either.
        form.name->hide();
        QVERIFY(form.phone->hasFocus());
        QVERIFY(log.take().isEmpty());
        // A tap on the field starts editing.
        QTest::mouseClick(form.phone, Qt::LeftButton);
        QCOMPARE(log.take(), QStringList({Keyboard::TextFieldDidBeginEditing + ":phone", Keyboard::WillShow,
                                          Keyboard::DidShow}));
    }

    void hidingTheFieldBeingEditedEndsEditing()
    {
        Form form;
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        QTest::mouseClick(form.phone, Qt::LeftButton);
        // Made after the click, so only the notifications caused by hiding the screen are
        // compared.
        NotificationLog log;
        // As when a push covers the field's screen.
        form.screen->hide();
        QCOMPARE(log.take(), QStringList({Keyboard::TextFieldDidEndEditing + ":phone", Keyboard::WillHide,
                                          Keyboard::DidHide}));
        QVERIFY(!form.phone->hasFocus());
        QCOMPARE(Keyboard::editingWidget(), nullptr);
    }

    void readOnlyFieldsAndOtherWindowsBringNoKeyboard()
    {
        Form form;
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        NotificationLog log;
        // Focus is given with a mouse reason, yet the read-only field starts no editing.
        form.locked->setFocus(Qt::MouseFocusReason);
        QVERIFY(form.locked->hasFocus());
        QVERIFY(log.take().isEmpty());
        QVERIFY(!Keyboard::isVisible());

        // A separate top-level window outside the MainWindow; its line edit gaining focus must
        // leave the log empty too.
        QWidget other;
        auto* stray = new QLineEdit(&other);
        other.show();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        stray->setFocus(Qt::MouseFocusReason);
        QVERIFY(stray->hasFocus());
        QVERIFY(log.take().isEmpty());
        QVERIFY(!Keyboard::isVisible());
    }

    void windowComingBackGivesTheKeyboardBack()
    {
        Form form;
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        form.phone->setFocus();
        // setFocus after the window is active brings the keyboard up, unlike the focus the window
        // gives its first field by itself.
        QVERIFY(Keyboard::isVisible());
        NotificationLog log;

        QWidget other;
        other.show();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QCOMPARE(log.take(), QStringList({Keyboard::TextFieldDidEndEditing + ":phone", Keyboard::WillHide,
                                          Keyboard::DidHide}));
        form.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        QCOMPARE(log.take(), QStringList({Keyboard::TextFieldDidBeginEditing + ":phone", Keyboard::WillShow,
                                          Keyboard::DidShow}));

        // Editing ended in code: coming back does not bring the keyboard up again.
        form.phone->clearFocus();
        QVERIFY(!Keyboard::isVisible());
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        form.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        QVERIFY(!Keyboard::isVisible());
    }

    void drivenWithoutFocus()
    {
        Form form;
        NotificationLog log;
        // Called twice: the second show posts nothing, so one WillShow and one DidShow are
        // expected; beginEditing below is repeated the same way.
        Keyboard::show();
        Keyboard::show();
        QCOMPARE(log.take(), QStringList({Keyboard::WillShow, Keyboard::DidShow}));
        Keyboard::beginEditing(form.name);
        Keyboard::beginEditing(form.name);
        QCOMPARE(log.take(), QStringList({Keyboard::TextFieldDidBeginEditing + ":name"}));
        // Ending editing with no other field taking over also takes the keyboard down, so the hide
        // that follows finds it hidden and posts nothing.
        Keyboard::endEditing();
        QCOMPARE(log.take(), QStringList({Keyboard::TextFieldDidEndEditing + ":name", Keyboard::WillHide,
                                          Keyboard::DidHide}));
        Keyboard::hide();
        QVERIFY(log.take().isEmpty());
    }

    void withoutAPanelEditingBringsNothingUp()
    {
        // The platform's own panel: on this desktop there is none.
        Keyboard::setPanel(nullptr);
        // Built after setPanel(nullptr), so editing begins with no panel installed.
        Form form;
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        NotificationLog log;
        QTest::mouseClick(form.name, Qt::LeftButton);
        QCOMPARE(log.take(), QStringList({Keyboard::TextFieldDidBeginEditing + ":name"}));
        QCOMPARE(Keyboard::editingWidget(), form.name);
        QVERIFY(!Keyboard::isVisible());
        // Without a panel the keyboard frame is empty rather than a rect at the bottom of the
        // window.
        QVERIFY(Keyboard::frame().isEmpty());
        // Nothing is drawn over the window: the lowest control is still the one under the pointer.
        QCOMPARE(form.window.childAt(form.button->mapTo(&form.window, form.button->rect().center())),
                 form.button);
        form.button->setFocus(Qt::MouseFocusReason);
        QCOMPARE(log.take(), QStringList({Keyboard::TextFieldDidEndEditing + ":name"}));
    }

    void showAndHideFollowThePanel()
    {
        auto* panel = new FixedKeyboardPanel(216);
        Keyboard::setPanel(panel);
        Form form;
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        NotificationLog log;
        QTest::mouseClick(form.name, Qt::LeftButton);
        log.take();
        // y = 568 − 216 = 352 for the 216-pixel panel.
        QCOMPARE(Keyboard::frame(), QRect(0, 352, 320, 216));

        // The panel grows while up: it shows again with its new frame.
        panel->setHeight(260);
        // setHeight on a visible panel posts a new WillShow and DidShow with no hide in between;
        // the new y is 568 − 260 = 308.
        QCOMPARE(log.take(), QStringList({Keyboard::WillShow, Keyboard::DidShow}));
        QCOMPARE(log.infos.last().value(Keyboard::FrameEndKey).toRect(), QRect(0, 308, 320, 260));
        QCOMPARE(Keyboard::frame(), QRect(0, 308, 320, 260));

        // The panel goes down by itself (its own close key): hide, though the field still has focus.
        panel->hide();
        QCOMPARE(log.take(), QStringList({Keyboard::WillHide, Keyboard::DidHide}));
        // On hide the end frame keeps the panel's width and height but moves to y = 568, just
        // below the 320 by 568 area.
        QCOMPARE(log.infos.last().value(Keyboard::FrameEndKey).toRect(), QRect(0, 568, 320, 260));
        QVERIFY(!Keyboard::isVisible());
        QCOMPARE(Keyboard::editingWidget(), form.name);

        // Put in while a field is being edited, a panel comes up for it at once.
        Keyboard::setPanel(new FixedKeyboardPanel(200));
        // The replacement panel is 200 high, so its frame starts at 568 − 200 = 368.
        QCOMPARE(log.take(), QStringList({Keyboard::WillShow, Keyboard::DidShow}));
        QCOMPARE(Keyboard::frame(), QRect(0, 368, 320, 200));
    }

    void aFieldDestroyedWhileEditingIsNotHandedOut()
    {
        Form form;
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        QTest::mouseClick(form.name, Qt::LeftButton);
        QVERIFY(Keyboard::isVisible());
        NotificationLog log;
        QList<QObject*> objects;
        // A second observer on the log collects the object of each end-of-editing notification,
        // which the log itself reduces to a name.
        NotificationCenter::defaultCenter().addObserver(&log, Keyboard::TextFieldDidEndEditing,
                                                        [&](const Notification& n) { objects << n.object; });
        delete form.name;
        // Deleting the field being edited posts TextFieldDidEndEditing once, with a null object
        // rather than the widget being destroyed, and the keyboard goes down.
        QCOMPARE(objects, QList<QObject*>({nullptr}));
        QVERIFY(!Keyboard::isVisible());
    }
};

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
