#include "MainWindow.h"

#include "Keyboard.h"
#include "MainScreen.h"
#include "NavigationController.h"

#include <QList>

namespace {
QList<QPointer<MainWindow>>& windows()
{
    static QList<QPointer<MainWindow>> list;
    return list;
}
} // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent)
{
    setFixedSize(MainScreen::width, MainScreen::height);
    setWindowTitle(QStringLiteral("Kestrune"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    windows().append(this);
    // Text inputs of the window bring up the on-screen keyboard.
    Keyboard::install();
}

MainWindow::~MainWindow()
{
    windows().removeAll(QPointer<MainWindow>(this));
}

MainWindow* MainWindow::keyWindow()
{
    auto& list = windows();
    list.removeAll(QPointer<MainWindow>());
    return list.isEmpty() ? nullptr : list.last().data();
}

void MainWindow::setRootViewController(NavigationController* controller)
{
    if (m_root == controller)
        return;
    if (m_root)
        m_root->deleteLater();
    m_root = controller;
    if (m_root) {
        m_root->setParent(this);
        m_root->setGeometry(rect());
        m_root->show();
        m_root->lower();
    }
}

NavigationController* MainWindow::rootViewController() const { return m_root.data(); }

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_root)
        m_root->setGeometry(0, m_root->y(), width(), height());
}
