/*
 * Builds the about screen when its view loads: the logo, the app's name in bold 18-pixel text, and
 * a version line read from FunctionManager. Each is placed at a fixed frame centred on x = 160.
 */
#include "app/accounts/AboutViewController.h"

#include "Common/FunctionManager.h"
#include "platform/Images.h"
#include "platform/Label.h"
#include "platform/Palette.h"

#include <QLabel>

AboutViewController::AboutViewController(QWidget* parent) : SuperViewController(parent) {}

void AboutViewController::viewDidLoad()
{
    // The base screen is set up first, so the labels below are added on top of it.
    SuperViewController::viewDidLoad();
    setTitle(QStringLiteral("关于Kestrune"));

    auto* logo = new Label(this);
    logo->setPixmap(imageNamed(QStringLiteral("login_logo")));
    logo->setAlignment(Qt::AlignCenter);
    logo->setGeometry(110, 60, 100, 100);

    auto* name = new Label(QStringLiteral("Kestrune 物业"), this);
    QFont nameFont = name->font();
    nameFont.setPixelSize(18);
    nameFont.setBold(true);
    name->setFont(nameFont);
    name->setAlignment(Qt::AlignCenter);
    Palette::setTextColor(name, Palette::kText);
    name->setGeometry(20, 170, 280, 26);

    m_versionLabel = new Label(this);
    QFont font = m_versionLabel->font();
    font.setPixelSize(15);
    m_versionLabel->setFont(font);
    m_versionLabel->setAlignment(Qt::AlignCenter);
    Palette::setTextColor(m_versionLabel, Palette::kTextVersion);
    m_versionLabel->setGeometry(20, 204, 280, 22);
    // The label is kept in m_versionLabel so versionLabel() can return it; its text is "当前版本："
    // followed by the application version.
    m_versionLabel->setText(QStringLiteral("当前版本：%1").arg(FunctionManager::getApplicationVersion()));
}
