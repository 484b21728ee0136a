/*
 * SystemKeyboardPanel relays Qt's input method and its change signals, while FixedKeyboardPanel
 * keeps its own flag and reports a fixed-height strip along the key window's bottom, emitting
 * changed() only when something really changes.
 */
#include "platform/KeyboardPanel.h"

#include "platform/MainScreen.h"
#include "platform/MainWindow.h"

#include <QGuiApplication>
#include <QInputMethod>

SystemKeyboardPanel::SystemKeyboardPanel(QObject* parent) : KeyboardPanel(parent)
{
    QInputMethod* method = QGuiApplication::inputMethod();
    // Either signal makes the keyboard reread both visibility and rectangle.
    connect(method, &QInputMethod::visibleChanged, this, &KeyboardPanel::changed);
    connect(method, &QInputMethod::keyboardRectangleChanged, this, &KeyboardPanel::changed);
}

void SystemKeyboardPanel::show()
{
    QGuiApplication::inputMethod()->show();
}

void SystemKeyboardPanel::hide()
{
    QGuiApplication::inputMethod()->hide();
}

bool SystemKeyboardPanel::isVisible() const
{
    return QGuiApplication::inputMethod()->isVisible();
}

QRect SystemKeyboardPanel::rectangle() const
{
    // Down, the rectangle is empty whatever the input method still holds.
    if (!isVisible())
        return QRect();
    return QGuiApplication::inputMethod()->keyboardRectangle().toAlignedRect();
}

FixedKeyboardPanel::FixedKeyboardPanel(int height, QObject* parent) : KeyboardPanel(parent), m_height(height)
{
}

void FixedKeyboardPanel::show()
{
    // Already up: no changed(), so a repeated show posts nothing.
    if (m_visible)
        return;
    m_visible = true;
    emit changed();
}

void FixedKeyboardPanel::hide()
{
    if (!m_visible)
        return;
    m_visible = false;
    emit changed();
}

QRect FixedKeyboardPanel::rectangle() const
{
    if (!m_visible)
        return QRect();
    const MainWindow* window = MainWindow::keyWindow();
    // With no key window, the main screen's size is used.
    const int windowHeight = window ? window->height() : MainScreen::height;
    const int windowWidth = window ? window->width() : MainScreen::width;
    // Height 216 in a 360 by 640 window gives QRect(0, 424, 360, 216).
    return QRect(0, windowHeight - m_height, windowWidth, m_height);
}

void FixedKeyboardPanel::setHeight(int height)
{
    if (height == m_height)
        return;
    m_height = height;
    // While down, the new height only shows at the next show, so nothing is emitted.
    if (m_visible)
        emit changed();
}
