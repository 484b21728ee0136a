/*
 * Builds the new-request form inside a scroll view: the current house address, a category button,
 * a time button that opens a date panel, a description box, a photo grid and a submit button under
 * the grid. Every row shares the grid's edge inset, and layoutPhotos re-places the submit button
 * and the content height each time the grid reports a layout change. The category is preselected
 * when m_serviceType matches one of four built-in types. submitAction requires a non-empty
 * description and then posts the text, category tag, photos and chosen time. The keyboard manager
 * listens only between viewDidAppear and viewWillDisappear.
 */
#include "service/resident/RepairReportViewController.h"

#include "Common/FunctionManager.h"
#include "Common/net/JsonReading.h"
#include "Common/net/NetDataManager.h"
#include "Common/session/ModelsManager.h"
#include "Common/views/KeyBoardAutoManager.h"
#include "Common/views/PhotoGrid.h"
#include "Common/views/PlaceholderTextView.h"
#include "Common/views/UIView+Ext.h"
#include "platform/Alert.h"
#include "platform/DatePanel.h"
#include "platform/Keyboard.h"
#include "platform/Label.h"
#include "platform/NavigationController.h"
#include "platform/Palette.h"
#include "platform/ProgressHud.h"
#include "platform/ScrollView.h"
#include "service/codes/ServiceCodes.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

namespace {
// Makes the left-aligned, white, bordered button used for the category and time rows.
// Palette::sheet fills in the @ colour names.
QPushButton* fieldButton(QWidget* parent, const QRect& frame)
{
    auto* button = new QPushButton(parent);
    button->setGeometry(frame);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(Palette::font(15));
    button->setStyleSheet(
        Palette::sheet(QStringLiteral("QPushButton { background: white; border: 1px solid @separator; "
                                      "color: @text; text-align: left; padding-left: 8px; }")));
    return button;
}
} // namespace

RepairReportViewController::RepairReportViewController(QWidget* parent) : SuperViewController(parent) {}

void RepairReportViewController::viewDidLoad()
{
    SuperViewController::viewDidLoad();
    const QString title = ServiceCodes::categoryTitle(qint64(m_serviceType));
    if (!title.isEmpty())
        setTitle(title);

    m_scrollView = new ScrollView(rect(), this);
    QWidget* content = m_scrollView->contentView();
    const int w = ::width(this);
    // Every row of the form takes the photo grid's inset, so the address, the fields, the hint, the photos
    // and the submit button start on one line and end on one.
    const PhotoGrid::Config photoConfig = PhotoGrid::Config::requestForm();
    // The inset comes from the grid's own geometry for this width, so the other rows line up with
    // the photos.
    const int inset = PhotoGridGeometry{w, photoConfig.side}.edgeInset();
    const int rowWidth = w - 2 * inset;

    m_addressLabel = new Label(content);
    m_addressLabel->setGeometry(0, 8, w, 30);
    m_addressLabel->setFont(Palette::font(15));
    Palette::setTextColor(m_addressLabel, Palette::kText);
    // The address (after its leading space) starts at the rows' inset.
    m_addressLabel->setIndent(
        qMax(0, inset - QFontMetrics(m_addressLabel->font()).horizontalAdvance(QLatin1Char(' '))));
    // Without a current house the address label stays empty.
    if (const auto house = ModelsManager::sharedInstance()->userInfo().currentHouse())
        m_addressLabel->setText(QLatin1Char(' ') + house->shownAddress());

    m_typeButton = fieldButton(content, QRect(inset, 44, rowWidth, 40));
    connect(m_typeButton, &QPushButton::clicked, this, &RepairReportViewController::selectType);
    m_timeButton = fieldButton(content, QRect(inset, 92, rowWidth, 40));
    m_timeButton->setText(QStringLiteral("时间：请选择希望上门的时间"));
    connect(m_timeButton, &QPushButton::clicked, this, &RepairReportViewController::selectTime);

    m_textViewBg = new Label(content);
    m_textViewBg->setGeometry(inset, 140, rowWidth, 120);
    m_textViewBg->setStyleSheet(
        Palette::sheet(QStringLiteral("background: white; border: 1px solid @separator;")));
    // The text view has the same frame as the bordered label and draws transparently over it, so
    // the label supplies the white box and border.
    m_textView = new PlaceholderTextView(m_textViewBg->geometry(), content);
    m_textView->setPlaceholder(QStringLiteral("点击输入详细内容"));
    m_textView->setPlaceholderColor(Qt::gray);
    m_textView->setPlaceholderFont(Palette::font(15));
    m_textView->setFont(Palette::font(15));
    m_textView->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    m_textView->setReturnEndsEditing(true);

    m_tipLabel = new Label(QStringLiteral("上传图片（最多9张）"), content);
    m_tipLabel->setGeometry(inset, 268, rowWidth, 20);
    m_tipLabel->setFont(Palette::font(13));
    Palette::setTextColor(m_tipLabel, Palette::kTextMuted);

    m_photoGrid = new PhotoGrid(photoConfig, w, content);
    // The grid spans the full width at x 0 with its own inset and sits 2 pixels below the hint.
    m_photoGrid->move(0, int(::bottom(m_tipLabel)) + 2);
    connect(m_photoGrid, &PhotoGrid::layoutChanged, this, &RepairReportViewController::layoutPhotos);

    m_submitButton = new QPushButton(QStringLiteral("提交"), content);
    m_submitButton->setCursor(Qt::PointingHandCursor);
    m_submitButton->setFont(Palette::font(17));
    m_submitButton->setStyleSheet(Palette::sheet(QStringLiteral(
        "QPushButton { background: @orange; color: white; border: none; border-radius: 5px; }")));
    // Only the size is set here. layoutPhotos sets the position.
    m_submitButton->resize(rowWidth, 40);
    connect(m_submitButton, &QPushButton::clicked, this, &RepairReportViewController::submitAction);

    // The four fixed categories, each with a string typeId from "1" to "4".
    m_typeArray = QJsonArray{QJsonObject{{"typeName", "报修"}, {"typeId", "1"}},
                             QJsonObject{{"typeName", "投诉"}, {"typeId", "2"}},
                             QJsonObject{{"typeName", "咨询"}, {"typeId", "3"}},
                             QJsonObject{{"typeName", "其他"}, {"typeId", "4"}}};
    for (int i = 0; i < m_typeArray.size(); ++i) {
        // The category whose typeId matches m_serviceType is preselected through chooseType, which
        // also sets the button text.
        if (intOf(m_typeArray.at(i).toObject().value(QLatin1String("typeId"))) == qint64(m_serviceType))
            chooseType(i);
    }
    // With no match, m_typeTag stays -1 and the button shows only its label.
    if (m_typeTag < 0)
        m_typeButton->setText(QStringLiteral("服务类型："));
    // This first call places the submit button before the grid has reported any layout change.
    layoutPhotos();
}

void RepairReportViewController::viewDidAppear(bool animated)
{
    SuperViewController::viewDidAppear(animated);
    // Listening starts when the form appears and is paired with stopListen in viewWillDisappear.
    KeyBoardAutoManager::keyboardManager()->startListen();
}

void RepairReportViewController::viewWillDisappear(bool animated)
{
    SuperViewController::viewWillDisappear(animated);
    KeyBoardAutoManager::keyboardManager()->stopListen();
}

void RepairReportViewController::chooseType(int index)
{
    // A cancel or out-of-range index is ignored and keeps the current category.
    if (index < 0 || index >= m_typeArray.size())
        return;
    const QJsonObject type = m_typeArray.at(index).toObject();
    m_typeTag = smallIntOf(type.value(QLatin1String("typeId")));
    m_typeButton->setText(QStringLiteral("服务类型：%1").arg(textOf(type.value(QLatin1String("typeName")))));
}

void RepairReportViewController::selectType()
{
    QStringList names;
    for (const QJsonValue& type : std::as_const(m_typeArray))
        names << textOf(type.toObject().value(QLatin1String("typeName")));
    Alert::showActionSheet(QStringLiteral("服务类型"), QStringLiteral("取消"), names,
                           [self = QPointer(this)](int index) {
                               if (self)
                                   self->chooseType(index);
                           });
}

void RepairReportViewController::selectTime()
{
    // The keyboard is closed before the panel opens.
    Keyboard::endEditing();
    // The panel is made once and reused. Its minimum is the time of that first opening, and later
    // openings keep it.
    if (!m_datePanel) {
        m_datePanel = new DatePanel(DatePanel::Mode::DateTime, this);
        const QDateTime now = DatePanel::now();
        m_datePanel->setMinimumDateTime(now);
        m_datePanel->setDateTime(now);
        // Both a live change and the confirmation write the time, so the button follows the panel
        // as it moves.
        connect(m_datePanel, &DatePanel::changed, this, &RepairReportViewController::setTime);
        connect(m_datePanel, &DatePanel::confirmed, this, &RepairReportViewController::setTime);
    }
    // Escape puts back the time shown before, or none.
    m_datePanel->showPanel([this, shown = m_repairTime, title = m_timeButton->text()] {
        m_repairTime = shown;
        m_timeButton->setText(title);
    });
}

void RepairReportViewController::setTime(const QDateTime& dateTime)
{
    // The time is kept as text in the panel's DateTime format and sent in that form. It stays
    // empty until a time is picked.
    m_repairTime = dateTime.toString(DatePanel::format(DatePanel::Mode::DateTime));
    m_timeButton->setText(QStringLiteral("时间：%1").arg(m_repairTime));
}

void RepairReportViewController::layoutPhotos()
{
    // The grid ends at the bottom of its last slot (the add button's while it shows).
    m_submitButton->move(m_typeButton->x(), m_photoGrid->y() + m_photoGrid->height() + 10);
    // The scrollable content ends 10 pixels below the submit button.
    m_scrollView->setContentSize(QSize(::width(this), int(::bottom(m_submitButton)) + 10));
}

void RepairReportViewController::submitAction()
{
    Keyboard::endEditing();
    const QString text = m_textView->toPlainText();
    // Only an empty description is rejected. Text made only of spaces passes.
    if (text.isEmpty()) {
        ProgressHud::showError(QStringLiteral("请详细描述您的问题"));
        return;
    }
    ProgressHud::showBlocking(QStringLiteral("提交中..."));
    // The photos are encoded as JPEG off the main thread while the request waits; the callback keeps the
    // form alive until its reply is handled: the form is popped only after it.
    NetDataManager::sharedInstance()->submitRepairWithContentAndServiceType(
        text, m_typeTag, m_photoGrid->photos(), m_repairTime,
        [self = QPointer(this)](const QJsonObject& reply) {
            // A reply that arrives after the form is gone is dropped.
            if (self)
                self->submitBack(reply);
        });
}

void RepairReportViewController::submitBack(const QJsonObject& reply)
{
    // A reply that fails the check keeps the form open with its contents.
    if (!FunctionManager::checkReply(reply, navigationController()))
        return;
    // Only a reply that passes the check shows success and pops the form.
    ProgressHud::showSuccess(QStringLiteral("提交成功"));
    if (NavigationController* nav = navigationController())
        nav->pop(true);
}
