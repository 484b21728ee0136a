/*
 * Builds the form that starts an approval and sends it. viewDidLoad lays out the type button, the
 * title field, the content text over a bordered background label, the photo grid and a bottom
 * submit button; the three text rows share the grid's edge inset. selectType fills m_flowDic from
 * the flow picker. Both submit buttons run submitAction, which ends editing, runs validate, shows
 * a blocking hud and passes the title, the content, the flow's "FLOWID" and the grid's photos to
 * NetDataManager; submitBack then acts on the reply's code. placeSubmitButton follows the grid's
 * layoutChanged, so the bottom button stays under the photos as rows are added.
 */
#include "office/approvals/AddApproveViewController.h"

#include "Common/FunctionManager.h"
#include "Common/net/CallbackRequest.h"
#include "Common/net/JsonReading.h"
#include "Common/net/NetDataManager.h"
#include "Common/views/PhotoGridGeometry.h"
#include "Common/views/UIView+Ext.h"
#include "office/approvals/FlowViewController.h"
#include "platform/Keyboard.h"
#include "platform/Label.h"
#include "platform/LineField.h"
#include "platform/NavigationController.h"
#include "platform/Palette.h"
#include "platform/ProgressHud.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// A flat, transparent 70 by 44 button with white text for the navigation bar. It is made without a
// parent; the caller hands it to the navigation item.
QPushButton* barButton(const QString& title)
{
    auto* button = new QPushButton(title);
    button->setGeometry(0, 0, 70, 44);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { background: transparent; border: none; color: white; font-size: 16px; }"));
    return button;
}
} // namespace

AddApproveViewController::AddApproveViewController(QWidget* parent) : SuperViewController(parent) {}

void AddApproveViewController::viewDidLoad()
{
    SuperViewController::viewDidLoad();
    setTitle(QStringLiteral("发起审批"));
    // rowWidth is what is left between the two insets; for example, an inset of 10 on a 320-wide
    // view gives rows 300 wide.
    const int w = int(::width(this));
    // The type button, the title and the content take the photo grid's inset, so they start and end on one
    // line with the photos below them.
    PhotoGrid::Config config = PhotoGrid::Config::requestForm();
    // maxCount and side are set before the inset is computed, so the inset comes from the same
    // side the grid is built with; otherwise the rows would not line up with the photos.
    config.maxCount = kMaxImageNum;
    config.side = kImageWidth;
    const int inset = PhotoGridGeometry{w, config.side}.edgeInset();
    const int rowWidth = w - 2 * inset;

    m_typeButton = new QPushButton(QStringLiteral("审批类型：请选择"), this);
    m_typeButton->setGeometry(inset, 10, rowWidth, 40);
    m_typeButton->setCursor(Qt::PointingHandCursor);
    m_typeButton->setStyleSheet(
        Palette::sheet(QStringLiteral("QPushButton { background: white; border: 1px solid @separator;"
                                      " text-align: left; padding-left: 8px; font-size: 15px; }")));
    connect(m_typeButton, &QPushButton::clicked, this, &AddApproveViewController::selectType);

    m_textField = new LineField(this);
    m_textField->setGeometry(inset, 60, rowWidth, 40);
    m_textField->setPlaceholderText(QStringLiteral("请输入标题"));
    // In the 15-point text of the type button and the content, set in from the border as theirs is.
    QFont titleFont = m_textField->font();
    titleFont.setPixelSize(15);
    m_textField->setFont(titleFont);
    m_textField->setTextMargins(6, 0, 6, 0);
    markForBorder(m_textField);
    // Return in the title moves on to the content.
    connect(m_textField, &QLineEdit::returnPressed, this, [this] {
        if (m_textView)
            m_textView->setFocus();
    });

    // The white, bordered box behind the content. The text view made next takes the same geometry
    // with a transparent, borderless sheet, so the box shows through; it is made later, so it
    // stacks above the box.
    m_textViewBg = new Label(this);
    m_textViewBg->setGeometry(inset, 110, rowWidth, 120);
    m_textViewBg->setStyleSheet(
        Palette::sheet(QStringLiteral("background: white; border: 1px solid @separator;")));

    m_textView = new PlaceholderTextView(this);
    m_textView->setGeometry(m_textViewBg->geometry());
    QFont font = m_textView->font();
    font.setPixelSize(15);
    m_textView->setFont(font);
    m_textView->setPlaceholder(QStringLiteral("点击输入备注"));
    m_textView->setPlaceholderColor(Qt::gray);
    m_textView->setPlaceholderFont(font);
    m_textView->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    m_textView->setReturnEndsEditing(true);

    // Both the bar button and the bottom button send the form through submitAction.
    m_rightButton = barButton(QStringLiteral("提交"));
    connect(m_rightButton, &QPushButton::clicked, this, [this] { submitAction(); });
    navigationItem()->setRightBarButton(m_rightButton);

    m_grid = new PhotoGrid(config, w, this);
    // geometry().bottom() is the box's last row of pixels, so the grid starts 5 pixels below it: a
    // box at y 110 and 120 high ends at 229, and the grid goes to 235.
    m_grid->move(0, m_textViewBg->geometry().bottom() + 1 + 5);
    // The grid is connected before m_submitBtn exists, so placeSubmitButton must cope with a null
    // button; it is also called once directly below, because the grid may not emit at all.
    connect(m_grid, &PhotoGrid::layoutChanged, this, &AddApproveViewController::placeSubmitButton);
    m_grid->show();

    m_submitBtn = new QPushButton(QStringLiteral("提交"), this);
    m_submitBtn->setCursor(Qt::PointingHandCursor);
    m_submitBtn->setStyleSheet(
        Palette::sheet(QStringLiteral("QPushButton { background: @orangeDeep; color: white; border: none;"
                                      " border-radius: 4px; font-size: 16px; }")));
    connect(m_submitBtn, &QPushButton::clicked, this, [this] { submitAction(); });
    placeSubmitButton();

    setTXBorder();
    setAutoKeyBoard(true);
}

void AddApproveViewController::placeSubmitButton()
{
    // Returns when either widget is missing, as it is when the grid reports a layout before the
    // submit button has been made.
    if (!m_submitBtn || !m_grid)
        return;
    // 10 pixels under the grid, with 20 on each side; a 320-wide view gives a 280-wide button.
    m_submitBtn->setGeometry(20, m_grid->y() + m_grid->height() + 10, int(::width(this)) - 40, 40);
}

void AddApproveViewController::selectType()
{
    // The picker has no parent: the navigation controller takes it, and it is deleted later when
    // there is none.
    auto* picker = new FlowViewController;
    // The callback holds a QPointer, so a flow chosen after the form has gone changes nothing. The
    // button then shows the flow's "FLOWName".
    picker->setCallBack([self = QPointer(this)](const QJsonObject& flow) {
        if (!self)
            return;
        self->m_flowDic = flow;
        self->m_typeButton->setText(
            QStringLiteral("审批类型：%1").arg(textOf(flow.value(QStringLiteral("FLOWName")))));
    });
    if (NavigationController* nav = navigationController())
        nav->push(picker, true);
    else
        picker->deleteLater();
}

// The flow is checked before the title, and only the first missing one is reported; the content
// and the photos are optional.
bool AddApproveViewController::validate()
{
    if (m_flowDic.isEmpty()) {
        ProgressHud::showError(QStringLiteral("请先选择审批类型"));
        return false;
    }
    if (m_textField->text().isEmpty()) {
        ProgressHud::showError(QStringLiteral("请先填写标题"));
        return false;
    }
    return true;
}

void AddApproveViewController::submitAction()
{
    Keyboard::endEditing();
    if (!validate())
        return;
    ProgressHud::showBlocking(QStringLiteral("请稍候..."));
    // The reply callback holds a QPointer, so a reply that arrives after the form has closed is
    // dropped.
    NetDataManager::sharedInstance()->addOneApproveWithTitle(
        m_textField->text(), m_textView->toPlainText(), intOf(m_flowDic.value(QStringLiteral("FLOWID"))),
        m_grid->photos(), [self = QPointer(this)](const QJsonObject& reply) {
            if (self)
                self->submitBack(reply);
        });
}

void AddApproveViewController::submitBack(const QJsonObject& reply)
{
    const int code = FunctionManager::successCodeOf(reply);
    // Code 1 shows the server's "Result" text and goes back one screen. Code -2 goes to login. Any
    // other code shows "Result" as an error and leaves the form filled in, so it can be sent
    // again.
    if (code == 1) {
        ProgressHud::showSuccess(textOf(reply.value(QStringLiteral("Result"))));
        if (NavigationController* nav = navigationController())
            nav->pop(true);
        return;
    }
    if (code == -2) {
        FunctionManager::sharedInstance()->goToLoginWithNav(navigationController());
        return;
    }
    ProgressHud::showError(textOf(reply.value(QStringLiteral("Result"))));
}
