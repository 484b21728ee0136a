/*
 * A 312 by 263 panel for entering one material: four caption and field rows and a confirm button.
 * addAction checks name, quantity and price in that order, shows the first error and stops;
 * otherwise it builds a JSON entry, hands it to m_finishBlock and hides the panel. show fades the
 * panel in. hidden ends editing and fades it out, after which the panel hides, leaves its parent
 * and deletes itself, so it is not used after hidden. initView styles the button and fields and
 * puts the focus in the name field.
 */
#include "service/worker/AddMaterialView.h"

#include "Common/FunctionManager.h"
#include "platform/DatePanel.h"
#include "platform/Keyboard.h"
#include "platform/Label.h"
#include "platform/LineField.h"
#include "platform/Palette.h"
#include "platform/ProgressHud.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>

AddMaterialView::AddMaterialView(QWidget* parent) : QWidget(parent)
{
    resize(312, 263);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("AddMaterialView { background: white; border-radius: 6px; }"));
    auto* title = new Label(QStringLiteral("添加材料"), this);
    QFont font;
    font.setPixelSize(17);
    title->setFont(font);
    title->setAlignment(Qt::AlignCenter);
    title->setGeometry(0, 8, 312, 30);
    // The rows sit at y 46, 90, 134 and 178, 44 apart, each 36 high.
    m_nameTextField = addField(QStringLiteral("材料名称："), 46);
    m_numberTextField = addField(QStringLiteral("数量："), 90);
    m_priceTextField = addField(QStringLiteral("单价："), 134);
    m_remarkTextField = addField(QStringLiteral("备注："), 178);
    // The hints only ask for a numeric keyboard; addAction still checks both texts with isAmount.
    m_numberTextField->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_priceTextField->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_nameTextField->setPlaceholderText(QStringLiteral("请输入材料名称"));
    m_remarkTextField->setPlaceholderText(QStringLiteral("选填"));
    // The return key walks through the fields and closes the keyboard after the last...
    connect(m_nameTextField, &QLineEdit::returnPressed, m_numberTextField,
            [this] { m_numberTextField->setFocus(); });
    connect(m_numberTextField, &QLineEdit::returnPressed, m_priceTextField,
            [this] { m_priceTextField->setFocus(); });
    connect(m_priceTextField, &QLineEdit::returnPressed, m_remarkTextField,
            [this] { m_remarkTextField->setFocus(); });
    connect(m_remarkTextField, &QLineEdit::returnPressed, this, [] { Keyboard::endEditing(); });

    m_submitButton = new QPushButton(QStringLiteral("确定"), this);
    m_submitButton->setGeometry(20, 222, 272, 34);
    connect(m_submitButton, &QPushButton::clicked, this, &AddMaterialView::addAction);
    // ... and then presses "确定", as every form's last field does.
    Keyboard::setReturnKeySubmits(m_remarkTextField, m_submitButton);
}

QLineEdit* AddMaterialView::addField(const QString& caption, int y)
{
    // The caption is right-aligned in an 80-wide column ending at x 88; the field starts at x 92,
    // 2 points lower and 4 shorter, so it is centred against the caption. Only the field is
    // returned.
    auto* label = new Label(caption, this);
    QFont font;
    font.setPixelSize(15);
    label->setFont(font);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setGeometry(8, y, 80, 36);
    auto* field = new LineField(this);
    field->setFont(font);
    field->setGeometry(92, y + 2, 204, 32);
    return field;
}

void AddMaterialView::initView()
{
    m_submitButton->setStyleSheet(Palette::sheet(QStringLiteral(
        "QPushButton { background: @blueAction; color: white; border: none; border-radius: 5px;"
        " font-size: 16px; }")));
    // The fields are direct children of the panel, so this styles each of the four and nothing
    // nested deeper.
    for (QLineEdit* field : findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly))
        field->setStyleSheet(Palette::sheet(QStringLiteral("QLineEdit { border: 1px solid @lineFaint; }")));
    m_nameTextField->setFocus();
}

bool AddMaterialView::isAmount(const QString& text)
{
    // Beyond FunctionManager::checkIsNum, a text with a second '.' is refused, and so is one with
    // no digit at all, such as ".".
    if (!FunctionManager::checkIsNum(text) || text.count(QLatin1Char('.')) > 1)
        return false;
    for (const QChar ch : text) {
        if (ch.isDigit())
            return true;
    }
    return false;
}

void AddMaterialView::addAction()
{
    const QString name = m_nameTextField->text();
    const QString number = m_numberTextField->text();
    const QString price = m_priceTextField->text();
    QString error;
    // Only the first failing check's message shows; the remark is never checked.
    if (name.isEmpty())
        error = QStringLiteral("请输入材料名称");
    else if (number.isEmpty())
        error = QStringLiteral("请输入材料数量");
    else if (!isAmount(number))
        error = QStringLiteral("数量请输入数字");
    else if (price.isEmpty())
        error = QStringLiteral("请输入材料价格");
    else if (!isAmount(price))
        error = QStringLiteral("价格请输入数字");
    if (!error.isEmpty()) {
        ProgressHud::showError(error);
        return;
    }
    // Quantity and price go into the entry as the typed text, not as numbers; the remark key is
    // present only when one was typed.
    QJsonObject entry{{"materialName", name}, {"materialNumber", number}, {"materialPrice", price}};
    if (!m_remarkTextField->text().isEmpty())
        entry.insert(QStringLiteral("remark"), m_remarkTextField->text());
    // hidden runs whether or not a finish block is set.
    if (m_finishBlock)
        m_finishBlock(entry);
    hidden();
}

void AddMaterialView::show()
{
    QWidget::show();
    fade(true);
}

void AddMaterialView::hidden()
{
    Keyboard::endEditing();
    fade(false);
}

void AddMaterialView::fade(bool in)
{
    const int duration = DatePanel::animationDuration();
    // Opacity effects do not nest: on a layer that is fading out already, the panel goes with it and has
    // no fade of its own (its fade-in, if still running, ends here).
    if (!in && isOnFadingLayer()) {
        if (m_fade)
            m_fade->stop();
        setGraphicsEffect(nullptr);
        return;
    }
    // A duration of 0 or less turns fading off: fading out removes the panel at once, and fading
    // in just leaves it shown.
    if (duration <= 0) {
        if (!in) {
            hide();
            setParent(nullptr);
            deleteLater();
        }
        return;
    }
    auto* effect = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(effect);
    // stop() does not emit finished, so an interrupted fade-out never hides or deletes the panel.
    if (m_fade)
        m_fade->stop();
    auto* animation = new QPropertyAnimation(effect, "opacity", this);
    m_fade = animation;
    animation->setDuration(duration);
    animation->setStartValue(in ? 0.0 : 1.0);
    animation->setEndValue(in ? 1.0 : 0.0);
    // After a fade-in the effect is removed so the panel paints without it; after a fade-out the
    // panel hides, leaves its parent and is deleted later.
    connect(animation, &QPropertyAnimation::finished, this, [this, in] {
        if (in) {
            setGraphicsEffect(nullptr);
            return;
        }
        hide();
        setParent(nullptr);
        deleteLater();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool AddMaterialView::isOnFadingLayer() const
{
    // Any graphics effect on any ancestor counts, not only an opacity effect.
    for (const QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (w->graphicsEffect())
            return true;
    }
    return false;
}
