/*
 * Lays out one maintenance record by hand in a table cell and computes its row height. Fixed rows
 * show the maintainer, the status, and the maintenance and due times, followed by a word-wrapped
 * remark whose height sets the row. heightForContents() measures with the same font the remark
 * label uses, so the row and the label agree.
 */
#include "office/devices/DeviceDetailCell.h"

#include "Common/FunctionManager.h"
#include "Common/net/JsonReading.h"
#include "office/devices/DeviceCodes.h"
#include "office/devices/DeviceLabels.h"
#include "platform/Label.h"

#include <QFontMetricsF>
#include <QLabel>

#include <cmath>

namespace {
constexpr int kDescX = 57 - 15; // the remark runs from here to 15 points before the right edge
constexpr int kDescY = 92;

QFont remarkFont()
{
    QFont font;
    font.setPixelSize(15);
    return font;
}
} // namespace

DeviceDetailCell::DeviceDetailCell(const QString& reuseIdentifier, QWidget* parent)
    : TableViewCell(Style::Default, reuseIdentifier, parent)
{
    QWidget* content = contentView();
    const QColor grey(120, 120, 120);
    m_nameLabel = DeviceLabels::make(content, 15, QColor(30, 30, 30));
    m_statusLabel = DeviceLabels::make(content, 14, QColor(230, 120, 20));
    m_statusLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (const QString& caption :
         {QStringLiteral("维护时间："), QStringLiteral("到期时间："), QStringLiteral("备注：")})
        m_captions << DeviceLabels::make(content, 14, grey, caption);
    m_timeLabel = DeviceLabels::make(content, 14);
    m_outDateLabel = DeviceLabels::make(content, 14);
    m_descLabel = DeviceLabels::make(content, 15);
    // Replaces the font from make() with remarkFont(), the one heightForContents() measures with.
    m_descLabel->setFont(remarkFont());
    m_descLabel->setWordWrap(true);
    m_descLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

int DeviceDetailCell::heightForContents(const QString& contents, int width)
{
    const QFontMetricsF metrics(remarkFont());
    // Only what the row can show of a long text is measured: its lines up to the row's greatest height.
    const QRectF bounds =
        metrics.boundingRect(QRectF(0, 0, width, 999), Qt::TextWordWrap,
                             visiblePart(contents, QFontMetrics(remarkFont()), QSize(width, 999), true));
    // An empty remark adds no height, so the row is the fixed 92 + 7 = 99, raised to minimumHeight
    // 120.
    const qreal measured = contents.isEmpty() ? 0 : bounds.height();
    // For example, a bounding box 54.5 high gives floor(146.5) + 7 = 153.
    const int height = int(std::floor(measured + kDescY)) + 7;
    return qMax(minimumHeight, height);
}

void DeviceDetailCell::updateWithInfo(const QJsonObject& info)
{
    m_nameLabel->setText(textOf(info.value(QStringLiteral("MaintainUserName"))));
    m_timeLabel->setText(textOf(info.value(QStringLiteral("MaintainTime"))));
    m_outDateLabel->setText(textOf(info.value(QStringLiteral("MaturityTime"))));
    m_statusLabel->setText(
        DeviceCodes::maintainStateText(info.value(QStringLiteral("MaintainState"))));
    m_descLabel->setText(textOf(info.value(QStringLiteral("Contents"))));
    // Laid out at once so the remark label's height follows its new text even when the cell's size
    // does not change.
    layoutSubviews();
}

void DeviceDetailCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const int w = contentView()->width();
    m_nameLabel->setGeometry(15, 10, w - 130, 22);
    m_statusLabel->setGeometry(w - 115, 10, 100, 22);
    m_captions.at(0)->setGeometry(15, 40, 72, 20);
    m_timeLabel->setGeometry(87, 40, w - 102, 20);
    m_captions.at(1)->setGeometry(15, 64, 72, 20);
    m_outDateLabel->setGeometry(87, 64, w - 102, 20);
    // The "备注：" caption fills the 42 points left of the remark, right-aligned so it ends where the
    // remark text starts.
    m_captions.at(2)->setGeometry(0, kDescY, kDescX, 20);
    m_captions.at(2)->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // Starting at x 42 with width w - 57, the remark ends 15 points before the right edge; its
    // height is then set from its text by getFitSizeWithLabel.
    m_descLabel->setGeometry(kDescX, kDescY, w - 57, 20);
    m_descLabel->resize(m_descLabel->width(),
                        int(FunctionManager::getFitSizeWithLabel(m_descLabel).height()));
}
