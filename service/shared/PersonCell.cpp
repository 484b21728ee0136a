/*
 * Builds a person row with a round photo at the left and a flat, checkable button whose icon
 * follows setChecked. The button stays hidden until setCheckShown(true). ImageLoader loads the
 * photo with a placeholder, and layoutSubviews centres the photo vertically and makes the check
 * button a rowHeight square at the right edge.
 */
#include "service/shared/PersonCell.h"

#include "Common/FunctionManager.h"
#include "platform/ImageLoader.h"
#include "platform/Images.h"
#include "platform/Label.h"
#include "platform/RoundImageLabel.h"

#include <QLabel>
#include <QPushButton>
#include <QRegion>
#include <QUrl>

PersonCell::PersonCell(const QString& reuseIdentifier, QWidget* parent)
    : TableViewCell(Style::Default, reuseIdentifier, parent), m_photo(new RoundImageLabel(contentView())),
      m_check(new QPushButton(contentView()))
{
    m_photo->setScaledContents(true);
    m_photo->setGeometry(8, 5, 50, 50);
    m_check->setFlat(true);
    m_check->setCheckable(true);
    m_check->setIconSize(QSize(22, 22));
    m_check->setObjectName(QStringLiteral("personCheck"));
    m_check->hide();
    // This sets the unchecked icon at once; setCheckable alone gives the button no icon.
    setChecked(false);
    QFont font = textLabel()->font();
    font.setPixelSize(15);
    textLabel()->setFont(font);
}

void PersonCell::setPhotoPath(const QString& path, bool shown)
{
    m_photo->setVisible(shown);
    if (!shown)
        return;
    // Without a photo of its own the row keeps the placeholder.
    const QUrl address = path.isEmpty() ? QUrl() : QUrl(FunctionManager::fullPathWithUrl(path));
    ImageLoader::shared().setImage(m_photo, address, QStringLiteral("defaultIcon"));
}

void PersonCell::setChecked(bool checked)
{
    m_check->setChecked(checked);
    m_check->setIcon(iconNamed(checked ? QStringLiteral("iconSelected") : QStringLiteral("iconSelectNo")));
}

void PersonCell::setCheckShown(bool shown)
{
    m_check->setVisible(shown);
}

void PersonCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const int h = contentView()->height();
    m_photo->move(8, (h - m_photo->height()) / 2);
    m_check->setGeometry(width() - rowHeight, 0, rowHeight, rowHeight);
    // The photo and check button are raised above the text label, whose text may run underneath
    // them.
    m_photo->raise();
    m_check->raise();
}
