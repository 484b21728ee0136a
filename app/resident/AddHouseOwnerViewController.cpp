#include "app/resident/AddHouseOwnerViewController.h"

#include "Common/FunctionManager.h"
#include "Common/net/JsonReading.h"
#include "Common/net/NetDataManager.h"
#include "Common/views/TextBarButton.h"
#include "platform/Alert.h"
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
constexpr int kRowHeight = 44;
constexpr int kMargin = 15;

// A white row with a caption at the left and the field filling the rest.
QLineEdit* makeRow(QWidget* parent, const QString& caption, const QString& placeholder, int top)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("formRow"));
    row->setAttribute(Qt::WA_StyledBackground, true);
    // White under the bordered frame that setTXBorder gives the marked rows.
    row->setStyleSheet(
        Palette::sheet(QStringLiteral("#formRow { background: white; border: 1px solid @separator; }")));
    row->setGeometry(kMargin, top, parent->width() - 2 * kMargin, kRowHeight);
    auto* label = new Label(caption, row);
    QFont font = label->font();
    font.setPixelSize(15);
    label->setFont(font);
    label->setGeometry(10, 0, 70, kRowHeight);
    auto* field = new LineField(row);
    field->setFont(font);
    field->setPlaceholderText(placeholder);
    field->setFrame(false);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    field->setGeometry(80, 0, row->width() - 90, kRowHeight);
    SuperViewController::markForBorder(row);
    return field;
}
} // namespace

AddHouseOwnerViewController::AddHouseOwnerViewController(QWidget* parent) : SuperViewController(parent) {}

void AddHouseOwnerViewController::viewDidLoad()
{
    SuperViewController::viewDidLoad();
    setTitle(m_infoDic ? QStringLiteral("修改房主") : QStringLiteral("添加房主"));

    m_nameLabel = makeRow(this, QStringLiteral("姓名"), QStringLiteral("请输入姓名"), 20);
    m_phoneLabel =
        makeRow(this, QStringLiteral("手机号"), QStringLiteral("请输入手机号"), 20 + kRowHeight + 10);
    m_phoneLabel->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    for (QLineEdit* field : {m_nameLabel, m_phoneLabel})
        connect(field, &QLineEdit::returnPressed, this, [] { Keyboard::endEditing(); });

    m_submitBtn = new QPushButton(QStringLiteral("添加"), this);
    m_submitBtn->setGeometry(kMargin, 20 + 2 * (kRowHeight + 10) + 20, width() - 2 * kMargin, 44);
    m_submitBtn->setStyleSheet(
        Palette::sheet(QStringLiteral("QPushButton { background: @teal; color: white; "
                                      "border: none; border-radius: 5px; font-size: 16px; }")));
    connect(m_submitBtn, &QPushButton::clicked, this, &AddHouseOwnerViewController::addAction);
    // Return in the form's last field presses its button, after it hides the keyboard: the name when the
    // number is fixed, else the number.
    Keyboard::setReturnKeySubmits(m_infoDic ? m_nameLabel : m_phoneLabel, m_submitBtn);

    if (m_infoDic) {
        m_phoneLabel->setText(textOf(m_infoDic->value(QStringLiteral("OwnerCellPhone"))));
        m_phoneLabel->setEnabled(false);
        m_phoneLabel->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: gray; }"));
        // The fixed number goes on top, the name to change below it.
        QWidget* nameRow = m_nameLabel->parentWidget();
        QWidget* phoneRow = m_phoneLabel->parentWidget();
        const int nameTop = nameRow->y();
        nameRow->move(nameRow->x(), phoneRow->y());
        phoneRow->move(phoneRow->x(), nameTop);
        m_nameLabel->setText(textOf(m_infoDic->value(QStringLiteral("OwnerName"))));
        m_submitBtn->setText(QStringLiteral("修改"));
        m_deleteButton = makeTextBarButton(QStringLiteral("删除"), 70);
        connect(m_deleteButton, &QPushButton::clicked, this, &AddHouseOwnerViewController::sureAction);
        navigationItem()->setRightBarButton(m_deleteButton);
    }
    setTXBorder();
}

void AddHouseOwnerViewController::addAction()
{
    if (m_nameLabel->text().isEmpty()) {
        ProgressHud::showError(QStringLiteral("请输入姓名"));
        return;
    }
    // A renamed co-owner keeps the stored number, which the form cannot change: only a new one is checked.
    if (!m_infoDic && !FunctionManager::validatePhone(m_phoneLabel->text())) {
        ProgressHud::showError(QStringLiteral("请输入正确的手机号"));
        return;
    }
    Keyboard::endEditing();
    ProgressHud::showBlocking(QStringLiteral("请稍候..."));
    auto callBack = [self = QPointer(this)](const QJsonObject& reply) {
        if (self)
            self->addBack(reply);
    };
    if (m_infoDic)
        NetDataManager::sharedInstance()->modifyHouseOwnerWithName(
            m_nameLabel->text(), textOf(m_infoDic->value(QStringLiteral("OwnerID"))), callBack);
    else
        NetDataManager::sharedInstance()->addHouseOwnerWithName(m_nameLabel->text(), m_phoneLabel->text(),
                                                                callBack);
}

void AddHouseOwnerViewController::sureAction()
{
    Keyboard::endEditing();
    Alert::showAlert(QString(), QStringLiteral("确定删除?"), QStringLiteral("删除"), {QStringLiteral("取消")},
                     [self = QPointer(this)](int index) {
                         if (self && index == 0)
                             self->deleteAction();
                     });
}

void AddHouseOwnerViewController::deleteAction()
{
    if (!m_infoDic)
        return;
    ProgressHud::showBlocking(QStringLiteral("请稍候..."));
    NetDataManager::sharedInstance()->deleteHouseOwnerWithOwnerId(
        textOf(m_infoDic->value(QStringLiteral("OwnerID"))),
        [self = QPointer(this)](const QJsonObject& reply) {
            if (self)
                self->deleteBack(reply);
        });
}

void AddHouseOwnerViewController::addBack(const QJsonObject& reply)
{
    replyBack(reply);
}

void AddHouseOwnerViewController::deleteBack(const QJsonObject& reply)
{
    replyBack(reply);
}

void AddHouseOwnerViewController::replyBack(const QJsonObject& reply)
{
    if (!FunctionManager::checkReply(reply, navigationController()))
        return;
    ProgressHud::showSuccess(textOf(reply.value(QStringLiteral("Result"))));
    if (NavigationController* nav = navigationController())
        nav->pop(true);
}
