#include "platform/Keyboard.h"

#include "platform/MainScreen.h"
#include "platform/MainWindow.h"
#include "platform/NotificationCenter.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {
QPointer<Keyboard>& sharedKeyboard()
{
    static QPointer<Keyboard> keyboard;
    return keyboard;
}

// A plain picture of a phone keyboard: rows of keys on a grey panel.
QPixmap keyboardPicture(qreal ratio)
{
    const QSize size(MainScreen::width, Keyboard::height);
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(QColor(209, 212, 217));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const int rows[] = {10, 9, 7};
    const qreal keyWidth = (size.width() - 6.0) / 10.0;
    const qreal keyHeight = 42;
    for (int r = 0; r < 3; ++r) {
        const int keys = rows[r];
        const qreal left = (size.width() - keys * keyWidth) / 2.0;
        for (int k = 0; k < keys; ++k) {
            const QRectF key(left + k * keyWidth + 3, 10 + r * 54, keyWidth - 6, keyHeight);
            p.setBrush(QColor(137, 140, 145));
            p.drawRoundedRect(key.translated(0, 1), 5, 5);
            p.setBrush(Qt::white);
            p.drawRoundedRect(key, 5, 5);
        }
    }
    // The space bar between two function keys.
    const qreal y = 10 + 3 * 54;
    p.setBrush(QColor(172, 179, 188));
    p.drawRoundedRect(QRectF(3, y, 2 * keyWidth - 6, keyHeight), 5, 5);
    p.drawRoundedRect(QRectF(size.width() - 2 * keyWidth - 3, y, 2 * keyWidth, keyHeight), 5, 5);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(2 * keyWidth + 3, y, size.width() - 4 * keyWidth - 6, keyHeight), 5, 5);
    return pixmap;
}
} // namespace

Keyboard::Keyboard(QObject* parent) : QObject(parent)
{
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        connect(app, &QApplication::focusChanged, this, &Keyboard::focusChanged);
        app->installEventFilter(this);
    }
}

Keyboard* Keyboard::instance()
{
    QPointer<Keyboard>& keyboard = sharedKeyboard();
    if (!keyboard && QCoreApplication::instance())
        keyboard = new Keyboard(QCoreApplication::instance());
    return keyboard.data();
}

void Keyboard::install()
{
    instance();
}

bool Keyboard::isVisible()
{
    const Keyboard* k = sharedKeyboard().data();
    return k && k->m_visible;
}

QRect Keyboard::frame()
{
    const MainWindow* window = MainWindow::keyWindow();
    const int windowHeight = window ? window->height() : MainScreen::height;
    const int windowWidth = window ? window->width() : MainScreen::width;
    return QRect(0, windowHeight - height, windowWidth, height);
}

QWidget* Keyboard::editingWidget()
{
    const Keyboard* k = sharedKeyboard().data();
    return k ? k->m_editing.data() : nullptr;
}

bool Keyboard::isTextInput(const QWidget* widget)
{
    if (!widget)
        return false;
    if (const auto* line = qobject_cast<const QLineEdit*>(widget))
        return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    return false;
}

bool Keyboard::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::FocusIn) {
        m_lastFocusIn = widget;
        m_lastFocusReason = static_cast<QFocusEvent*>(event)->reason();
    } else if (event->type() == QEvent::FocusOut) {
        m_lastFocusOut = widget;
        m_lastFocusOutReason = static_cast<QFocusEvent*>(event)->reason();
    } else if (event->type() == QEvent::Hide && !event->spontaneous() && m_editing &&
               (widget == m_editing || widget->isAncestorOf(m_editing))) {
        // The field left the screen (its screen was covered or popped): the keyboard goes, and typing no
        // longer reaches a field nobody sees.
        QWidget* field = m_editing;
        endEditing();
        field->clearFocus();
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        m_tabKeyDown = key == Qt::Key_Tab || key == Qt::Key_Backtab;
    } else if (event->type() == QEvent::KeyRelease) {
        m_tabKeyDown = false;
    } else if (event->type() == QEvent::MouseButtonPress) {
        // A tap on a field that holds focus without editing (Qt gave it focus by itself) starts editing.
        // Multi-line inputs receive the tap on their viewport.
        QWidget* field = isTextInput(widget) ? widget : widget->parentWidget();
        if (isTextInput(field) && field->hasFocus() && field != m_editing &&
            qobject_cast<MainWindow*>(field->window()))
            beginEditing(field);
    }
    return false;
}

void Keyboard::focusChanged(QWidget* old, QWidget* now)
{
    const Qt::FocusReason reason = now && now == m_lastFocusIn ? m_lastFocusReason : Qt::OtherFocusReason;
    bool edit = isTextInput(now) && qobject_cast<MainWindow*>(now->window());
    if (edit) {
        switch (reason) {
        case Qt::MouseFocusReason:
        case Qt::OtherFocusReason:
        case Qt::ShortcutFocusReason:
            break;
        case Qt::ActiveWindowFocusReason:
        case Qt::PopupFocusReason:
            edit = now == m_resume;
            break;
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
            // Qt also moves along the tab chain when a focused screen hides: only the key counts.
            edit = m_tabKeyDown;
            break;
        default:
            edit = false;
            break;
        }
    }
    if (edit) {
        m_resume = nullptr;
        beginEditing(now);
        return;
    }
    // The window lost activation while a field was being edited: it gets the keyboard back on return.
    if (!now && m_editing && old == m_editing && old == m_lastFocusOut &&
        m_lastFocusOutReason == Qt::ActiveWindowFocusReason)
        m_resume = m_editing;
    else if (now && m_resume && now->window() == m_resume->window())
        m_resume = nullptr;
    endEditing();
}

void Keyboard::beginEditing(QWidget* field)
{
    Keyboard* k = instance();
    if (!k || !field || field == k->m_editing)
        return;
    if (k->m_editing) {
        const QString name = k->m_editingIsTextView ? TextViewDidEndEditing : TextFieldDidEndEditing;
        QPointer<QWidget> previous = k->m_editing;
        k->m_editing = nullptr;
        NotificationCenter::defaultCenter().post(name, previous.data());
    }
    k->m_editing = field;
    k->m_editingIsTextView = !qobject_cast<QLineEdit*>(field);
    NotificationCenter::defaultCenter().post(
        k->m_editingIsTextView ? TextViewDidBeginEditing : TextFieldDidBeginEditing, field);
    show();
}

void Keyboard::endEditing()
{
    Keyboard* k = instance();
    if (!k)
        return;
    if (QWidget* field = k->m_editing.data()) {
        k->m_editing = nullptr;
        // A field that is being destroyed is no longer one of the text inputs: don't hand it out.
        NotificationCenter::defaultCenter().post(k->m_editingIsTextView ? TextViewDidEndEditing
                                                                        : TextFieldDidEndEditing,
                                                 isTextInput(field) ? field : nullptr);
    }
    hide();
}

void Keyboard::show()
{
    Keyboard* k = instance();
    if (!k || k->m_visible)
        return;
    k->post(WillShow);
    k->m_visible = true;
    k->placePanel(true);
    k->post(DidShow);
}

void Keyboard::hide()
{
    Keyboard* k = instance();
    if (!k || !k->m_visible)
        return;
    k->post(WillHide);
    k->m_visible = false;
    k->placePanel(false);
    k->post(DidHide);
}

void Keyboard::setAnimationDuration(double seconds)
{
    if (Keyboard* k = instance())
        k->m_duration = qMax(0.0, seconds);
}

double Keyboard::animationDuration()
{
    const Keyboard* k = sharedKeyboard().data();
    return k ? k->m_duration : 0.25;
}

void Keyboard::post(const QString& name)
{
    const QVariantMap info{
        {AnimationDurationKey, m_duration},
        {FrameEndKey, name == WillShow || name == DidShow ? frame() : frame().translated(0, height)}};
    NotificationCenter::defaultCenter().post(name, nullptr, info);
}

void Keyboard::placePanel(bool visible)
{
    if (!visible) {
        if (m_panel)
            m_panel->hide();
        return;
    }
    MainWindow* window = m_editing ? qobject_cast<MainWindow*>(m_editing->window()) : nullptr;
    if (!window)
        window = MainWindow::keyWindow();
    if (!window)
        return;
    if (!m_panel || m_panel->parentWidget() != window) {
        delete m_panel.data();
        auto* panel = new QLabel(window);
        panel->setFocusPolicy(Qt::NoFocus);
        panel->setPixmap(keyboardPicture(window->devicePixelRatioF()));
        m_panel = panel;
    }
    m_panel->setGeometry(frame());
    m_panel->show();
    m_panel->raise();
}
