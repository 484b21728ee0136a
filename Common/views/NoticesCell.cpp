/*
 * Builds the notices row: an ElidingLabel title in 15-pixel black type over a Label time in
 * 12-pixel muted type, both in the content view, with fonts set once and positions recomputed on
 * every layout.
 */
#include "Common/views/NoticesCell.h"

#include "platform/ElidingLabel.h"
#include "platform/Label.h"
#include "platform/Palette.h"
#include "platform/TableView.h"

#include <QLabel>

namespace {
constexpr int kMargin = 15;
constexpr int kTitleHeight = 20;
constexpr int kGap = 4;
constexpr int kTimeHeight = 15;
} // namespace

NoticesCell::NoticesCell(const QString& reuseIdentifier, QWidget* parent)
    : TableViewCell(Style::Default, reuseIdentifier, parent), m_titleLabel(new ElidingLabel(contentView())),
      m_timeLabel(new Label(contentView()))
{
    QFont title = font();
    title.setPixelSize(15);
    m_titleLabel->setFont(title);
    Palette::setTextColor(m_titleLabel, Qt::black);
    QFont time = font();
    time.setPixelSize(12);
    m_timeLabel->setFont(time);
    Palette::setTextColor(m_timeLabel, Palette::kTextMuted);
    // Places the labels for the cell's starting size before any later layout pass.
    layoutSubviews();
}

void NoticesCell::registerWithTableView(TableView* tableView)
{
    // A null table is skipped; the factory builds cells with the default identifier.
    if (tableView)
        tableView->registerCellFactory(identifier, [] { return new NoticesCell; });
}

void NoticesCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    // Title and time centred together in the row's height.
    const int width = qMax(0, this->width() - 2 * kMargin);
    // A 60-high row gives (60 - 20 - 4 - 15) / 2 = 10, so the title sits at 10 and the time at 34.
    const int top = (height() - kTitleHeight - kGap - kTimeHeight) / 2;
    m_titleLabel->setGeometry(kMargin, top, width, kTitleHeight);
    m_timeLabel->setGeometry(kMargin, top + kTitleHeight + kGap, width, kTimeHeight);
}
