/*
 * Builds the "我要投诉" form, which has a type button, a text box and a submit button. As soon as it
 * loads, it asks the server for the complaint types. The type button opens an action sheet of the
 * type names. Picking a row records its index, and the button shows that name. Submit checks that
 * a type is chosen and that some text is typed, then sends the type's "ViewTypeID" with the text.
 * A successful reply pops the screen. The keyboard manager listens only while the screen is
 * visible.
 */
#include "service/complaints/ComplaintsViewController.h"

#include "Common/FunctionManager.h"
#include "Common/net/JsonReading.h"
#include "Common/net/NetDataManager.h"
#include "Common/views/KeyBoardAutoManager.h"
#include "Common/views/ListLoading.h"
#include "Common/views/PlaceholderTextView.h"
#include "Common/views/UIView+Ext.h"
#include "platform/Alert.h"
#include "platform/Keyboard.h"
#include "platform/Label.h"
#include "platform/NavigationController.h"
#include "platform/Palette.h"
#include "platform/ProgressHud.h"

#include <QLabel>
#include <QPushButton>

ComplaintsViewController::ComplaintsViewController(QWidget* parent) : SuperViewController(parent) {}

void ComplaintsViewController::viewDidLoad()
{
    SuperViewController::viewDidLoad();
    setTitle(QStringLiteral("我要投诉"));
    // Every control is inset 10 points on each side of the screen's width.
    const int w = ::width(this);

    m_typeButton = new QPushButton(QStringLiteral("投诉类型：请选择"), this);
    m_typeButton->setGeometry(10, 12, w - 20, 40);
    m_typeButton->setCursor(Qt::PointingHandCursor);
    m_typeButton->setFont(Palette::font(15));
    m_typeButton->setStyleSheet(
        Palette::sheet(QStringLiteral("QPushButton { background: white; border: 1px solid @separator; "
                                      "color: @text; text-align: left; padding-left: 8px; }")));
    connect(m_typeButton, &QPushButton::clicked, this, &ComplaintsViewController::selectType);

    m_textViewBg = new Label(this);
    m_textViewBg->setGeometry(10, 62, w - 20, 160);
    m_textViewBg->setStyleSheet(
        Palette::sheet(QStringLiteral("background: white; border: 1px solid @separator;")));
    // The text view takes the background label's geometry and is transparent, so the label's white
    // box and border show around what is typed.
    m_textView = new PlaceholderTextView(m_textViewBg->geometry(), this);
    m_textView->setFont(Palette::font(15));
    m_textView->setPlaceholder(QStringLiteral("点击输入投诉内容"));
    m_textView->setPlaceholderColor(Qt::gray);
    m_textView->setPlaceholderFont(Palette::font(15));
    m_textView->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    // With this set, Return ends editing instead of adding a line.
    m_textView->setReturnEndsEditing(true);

    m_submitBtn = new QPushButton(QStringLiteral("提交"), this);
    m_submitBtn->setGeometry(10, 238, w - 20, 40);
    m_submitBtn->setCursor(Qt::PointingHandCursor);
    m_submitBtn->setFont(Palette::font(17));
    m_submitBtn->setStyleSheet(Palette::sheet(QStringLiteral(
        "QPushButton { background: @orange; color: white; border: none; border-radius: 5px; }")));
    connect(m_submitBtn, &QPushButton::clicked, this, &ComplaintsViewController::submit);

    // No type is chosen until the types have arrived and one is picked; submit refuses any index
    // outside the list.
    m_typeIndex = -1;
    NetDataManager::sharedInstance()->fetchComplainTypesWithCallBack(
        ListLoading::replyTo(this, &ComplaintsViewController::typesBack));
}

void ComplaintsViewController::viewDidAppear(bool animated)
{
    SuperViewController::viewDidAppear(animated);
    // Listening starts on appear and stops in viewWillDisappear, so the keyboard manager acts only
    // while this form is on screen.
    KeyBoardAutoManager::keyboardManager()->startListen();
}

void ComplaintsViewController::viewWillDisappear(bool animated)
{
    SuperViewController::viewWillDisappear(animated);
    KeyBoardAutoManager::keyboardManager()->stopListen();
}

void ComplaintsViewController::typesBack(const QJsonObject& reply)
{
    // When checkReply rejects the reply, the type list stays as it was; before the first good
    // reply that is an empty list.
    if (!FunctionManager::checkReply(reply, navigationController()))
        return;
    // Anything but a list leaves the sheet with "取消" only.
    m_typeArray = arrayOf(reply.value(QLatin1String("Data"))).value_or(QJsonArray());
}

void ComplaintsViewController::selectType()
{
    Keyboard::endEditing();
    QStringList names;
    // Each row that is not an object gives the text of an empty object's "ViewTypeName". It still
    // takes a row in the sheet, so the sheet's indexes stay the same as those of m_typeArray.
    for (const QJsonValue& type : std::as_const(m_typeArray))
        names << textOf(objectOf(type).value_or(QJsonObject()).value(QLatin1String("ViewTypeName")));
    Alert::showActionSheet(QStringLiteral("投诉类型"), QStringLiteral("取消"), names,
                           [self = QPointer(this)](int index) {
                               if (self)
                                   self->chooseType(index);
                           });
}

void ComplaintsViewController::chooseType(int index)
{
    // "取消" or a dismissal keeps what was chosen before.
    if (index < 0 || index >= m_typeArray.size())
        return;
    m_typeIndex = index;
    const QJsonObject type = objectOf(m_typeArray.at(index)).value_or(QJsonObject());
    m_typeButton->setText(
        QStringLiteral("投诉类型：%1").arg(textOf(type.value(QLatin1String("ViewTypeName")))));
}

void ComplaintsViewController::submit()
{
    Keyboard::endEditing();
    // The blocking hud goes up before the checks. A failed check answers with an error hud and
    // sends nothing.
    ProgressHud::showBlocking(QStringLiteral("请稍候..."));
    if (m_typeIndex < 0 || m_typeIndex >= m_typeArray.size()) {
        ProgressHud::showError(QStringLiteral("请选择投诉类型"));
        return;
    }
    // Sent as typed: a lone line break is a text too.
    const QString text = m_textView->toPlainText();
    if (text.isEmpty()) {
        ProgressHud::showError(QStringLiteral("请输入投诉内容"));
        return;
    }
    const QJsonObject type = objectOf(m_typeArray.at(m_typeIndex)).value_or(QJsonObject());
    // Only the chosen type's "ViewTypeID" and the text are sent; the reply goes to submitBack.
    NetDataManager::sharedInstance()->addComplainWithType(
        intOf(type.value(QLatin1String("ViewTypeID"))), text,
        ListLoading::replyTo(this, &ComplaintsViewController::submitBack));
}

void ComplaintsViewController::submitBack(const QJsonObject& reply)
{
    if (!FunctionManager::checkReply(reply, navigationController()))
        return;
    // The success hud shows the server's "Result" text. A reply that checkReply rejects leaves the
    // form filled, so it can be sent again.
    ProgressHud::showSuccess(textOf(reply.value(QLatin1String("Result"))));
    if (NavigationController* nav = navigationController())
        nav->pop(true);
}
