#include "ViewController.h"

#include <QLabel>

ViewController::ViewController(QWidget* parent) : Screen(parent) {}

void ViewController::viewDidLoad()
{
    setTitle(QStringLiteral("Kestrune"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(245, 245, 245));
    setPalette(pal);
    auto* name = new QLabel(QStringLiteral("Kestrune 物业"), this);
    QFont font = name->font();
    font.setPixelSize(24);
    name->setFont(font);
    name->setAlignment(Qt::AlignCenter);
    name->setGeometry(0, 180, 320, 40);
}
