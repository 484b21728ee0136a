/*
 * Builds the head of an approval's detail: flow name, state, title, applicant name and number,
 * description, and a grid of photos. The constructor lays out a 320-wide frame. updateWithInfo
 * fills the labels from the dictionary, sizes the description to its text, rebuilds the photo
 * strip under it, and then resizes itself and its background label to the total height. Tapping a
 * photo opens the image viewer on m_navC with every thumbnail and its address; tapping the number
 * calls the "CreateUserTel" of the dictionary kept in m_dataInfo.
 */
#include "office/approvals/ApproveDetailHeadView.h"

#include "Common/FunctionManager.h"
#include "Common/net/JsonReading.h"
#include "Common/views/ImageDetailViewController.h"
#include "Common/views/UIView+Ext.h"
#include "office/approvals/ApprovalCodes.h"
#include "platform/ImageLoader.h"
#include "platform/Label.h"
#include "platform/NavigationController.h"
#include "platform/Palette.h"

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

#include <cmath>

namespace {
QLabel* makeLabel(QWidget* parent, int pixelSize, const QColor& color, bool bold = false)
{
    auto* label = new Label(parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    Palette::setTextColor(label, color);
    return label;
}
} // namespace

ApproveDetailHeadView::ApproveDetailHeadView(QWidget* parent)
    : QWidget(parent), m_imageView(new Label(this)), m_typeLabel(makeLabel(this, 16, Palette::kText, true)),
      m_titleLabel(makeLabel(this, 15, Palette::kText)), m_nameLabel(makeLabel(this, 14, Palette::kTextGrey)),
      m_phoneLabel(makeLabel(this, 14, Palette::kPhoneLink)), m_callButton(new QPushButton(this)),
      m_statusLabel(makeLabel(this, 15, Qt::black)), m_descLabel(makeLabel(this, 14, Palette::kText))
{
    resize(320, 120);
    m_imageView->setStyleSheet(QStringLiteral("background: white;"));
    m_statusLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_descLabel->setWordWrap(true);
    m_descLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The applicant's number is the call control: a flat button over the number.
    m_callButton->setFlat(true);
    m_callButton->setCursor(Qt::PointingHandCursor);
    m_callButton->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
    connect(m_callButton, &QPushButton::clicked, this, &ApproveDetailHeadView::makeCall);

    // Taken from the 320 set just above: the type label is 195 wide and the status starts at x
    // 210.
    const int w = width();
    m_typeLabel->setGeometry(15, 10, w - 125, 22);
    m_statusLabel->setGeometry(w - 110, 10, 95, 22);
    m_titleLabel->setGeometry(15, 36, w - 30, 22);
    m_nameLabel->setGeometry(15, 62, 120, 20);
    m_phoneLabel->setGeometry(140, 62, w - 155, 20);
    m_callButton->setGeometry(m_phoneLabel->geometry());
    m_descLabel->setGeometry(15, 88, w - 30, 20);
    // The white background label covers the whole head; the call button is raised so taps on the
    // number reach it and not the labels.
    m_imageView->setGeometry(rect());
    m_callButton->raise();
}

void ApproveDetailHeadView::updateWithInfo(const QJsonObject& info)
{
    // Cleared because updateWithInfo can run again on the same head; the old buttons go with the
    // old strip below.
    m_imageArray.clear();
    m_imageAddresses.clear();
    m_dataInfo = info;

    m_typeLabel->setText(textOf(info.value(QStringLiteral("FLOWName"))));
    m_titleLabel->setText(textOf(info.value(QStringLiteral("AuditName"))));
    m_nameLabel->setText(textOf(info.value(QStringLiteral("CreateUserName"))));
    m_phoneLabel->setText(textOf(info.value(QStringLiteral("CreateUserTel"))));
    m_descLabel->setText(textOf(info.value(QStringLiteral("AuditDes"))));

    const QJsonValue state = info.value(QStringLiteral("AuditState"));
    const QString stateText = ApprovalCodes::stateText(state);
    if (!stateText.isEmpty()) {
        static const QColor colours[] = {Qt::black, Palette::kAgree, Palette::kRefuse};
        // Reached only when stateText is not empty, so the code is 1 to 3 and the index is 0 to 2:
        // under way black, approved kAgree, rejected kRefuse.
        Palette::setTextColor(m_statusLabel, colours[*codeOf(state) - 1]);
    }
    m_statusLabel->setText(stateText);

    setHeight(m_descLabel, float(FunctionManager::getFitSizeWithLabel(m_descLabel).height()));
    // The head ends 10 pixels below the description's fitted height, or below the strip when there
    // are photos.
    int headHeight = int(bottom(m_descLabel)) + 10;

    if (m_photoStrip)
        delete m_photoStrip;
    const QJsonArray pics = arrayOf(info.value(QStringLiteral("PicList"))).value_or(QJsonArray());
    if (!pics.isEmpty()) {
        // The strip starts 5 pixels higher, and each row's top adds those 5 back.
        headHeight -= 5;
        auto* strip = new QWidget(this);
        strip->setAttribute(Qt::WA_TranslucentBackground);
        // One sheet for all the strip's photos: a sheet on each would cost a style pass per photo.
        strip->setStyleSheet(QStringLiteral("QPushButton { background: gray; border: none; }"));
        m_photoStrip = strip;
        // The spare width is split into equal gaps: with 4 to a row and a side of 60 on a 320
        // width, the gap is (320 - 240) / 5 = 16, and column 1 starts at 60 + 32 = 92.
        const qreal gap = (width() - kThumbsPerRow * kThumbSide) / qreal(kThumbsPerRow + 1);
        qreal lastBottom = 0;
        for (qsizetype i = 0; i < pics.size(); ++i) {
            const QJsonObject pic = objectOf(pics.at(i)).value_or(QJsonObject());
            const int column = int(i % kThumbsPerRow);
            const int row = int(i / kThumbsPerRow);
            const qreal left = kThumbSide * column + gap * (column + 1);
            const qreal top = kThumbSide * row + 5 + gap * (row + 1);
            auto* button = new QPushButton(strip);
            button->setGeometry(int(left), int(top), kThumbSide, kThumbSide);
            button->setIconSize(QSize(kThumbSide, kThumbSide));
            button->setFlat(true);
            // A path that would lead off the server gives no address: the placeholder stays.
            const QString address =
                FunctionManager::fullPathWithUrl(textOf(pic.value(QStringLiteral("Pic"))));
            ImageLoader::shared().setImage(button, QUrl(address), QStringLiteral("defaultImg"));
            connect(button, &QPushButton::clicked, this, [this, button] { goToDetail(button); });
            m_imageArray.append(button);
            m_imageAddresses.append(QUrl(address));
            lastBottom = top + kThumbSide;
        }
        // The strip's height is the bottom of the last button, rounded down.
        strip->setGeometry(0, headHeight, width(), int(std::floor(lastBottom)));
        strip->show();
        // bottom() is the last pixel row, so the head ends 10 pixels below the strip.
        headHeight = strip->geometry().bottom() + 1 + 10;
    }
    resize(width(), headHeight);
    m_imageView->setGeometry(0, 0, width(), headHeight);
    // Lowered so the background stays behind the labels and the strip.
    m_imageView->lower();
}

void ApproveDetailHeadView::goToDetail(QPushButton* thumbnail)
{
    // Without a navigation controller, a tap does nothing.
    if (!m_navC)
        return;
    QList<QImage> images;
    for (QPushButton* button : m_imageArray)
        images.append(button->icon().pixmap(QSize(kThumbSide * 4, kThumbSide * 4)).toImage());
    auto* viewer = new ImageDetailViewController;
    viewer->setNotDel(true);
    viewer->setImageArray(images);
    viewer->setImageAddresses(m_imageAddresses);
    // A thumbnail that is not in the list opens the viewer on the first image.
    viewer->setCurrentIndex(int(qMax<qsizetype>(0, m_imageArray.indexOf(thumbnail))));
    m_navC->push(viewer, true);
}

void ApproveDetailHeadView::makeCall()
{
    FunctionManager::makeCall(textOf(m_dataInfo.value(QStringLiteral("CreateUserTel"))));
}
