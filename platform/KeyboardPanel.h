#pragma once

#include <QObject>
#include <QRect>

// The on-screen input panel that the keyboard follows: whether it is up and where it covers the window.
// Phones have one; a desktop normally has none, and then nothing comes up and nothing covers the form.
class KeyboardPanel : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Ask the panel to come up or go down; it tells of the outcome through changed().
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual bool isVisible() const = 0;
    // Where it covers the window, in window coordinates; empty when the platform cannot tell (a floating
    // panel, say) or while it is down.
    virtual QRect rectangle() const = 0;

signals:
    void changed();
};

// The platform's own input panel (QGuiApplication::inputMethod()).
class SystemKeyboardPanel : public KeyboardPanel
{
    Q_OBJECT
public:
    explicit SystemKeyboardPanel(QObject* parent = nullptr);
    void show() override;
    void hide() override;
    bool isVisible() const override;
    QRect rectangle() const override;
};

// A panel of a fixed height along the bottom of the key window that comes up at once when asked, as a
// phone's keyboard does. Tests put it in to drive keyboard avoidance where the platform has no panel.
class FixedKeyboardPanel : public KeyboardPanel
{
    Q_OBJECT
public:
    explicit FixedKeyboardPanel(int height = 216, QObject* parent = nullptr);
    void show() override;
    void hide() override;
    bool isVisible() const override { return m_visible; }
    QRect rectangle() const override;

    int height() const { return m_height; }
    // Changes the height while up, as a panel switching layouts would.
    void setHeight(int height);

private:
    int m_height;
    bool m_visible = false;
};
