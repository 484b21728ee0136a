/*
 * Shows one node of an approval's flow in the detail list, and turns a tap on its agree or reject
 * button into a confirmed callback. updateWithInfo relies on canOperate and nowNodeId having been
 * set first to show or hide the buttons, sizes the approvers' label to its wrapped text and lays
 * the cell out. layoutSubviews puts the buttons 10 pixels under that text. heightForNode computes
 * a row's height without a cell, from the same approverText, so the list can size rows before
 * filling them.
 */
#include "office/approvals/ApproveDetailCell.h"

#include "Common/FunctionManager.h"
#include "Common/net/JsonReading.h"
#include "Common/session/ModelsManager.h"
#include "Common/views/UIView+Ext.h"
#include "office/approvals/ApprovalCodes.h"
#include "platform/Alert.h"
#include "platform/Label.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <cmath>

namespace {
// The dynamic property that holds a button's tag; tagOf gives 0 for a null button or one without
// the property.
const char* const kTagProperty = "approveTag";

QFont namesFont()
{
    QFont font;
    font.setPixelSize(15);
    return font;
}

// Buttons start hidden; updateWithInfo shows them only where mayDecide holds.
QPushButton* makeButton(QWidget* parent, const QString& title, const QString& name, int tag)
{
    auto* button = new QPushButton(title, parent);
    button->setProperty(kTagProperty, tag);
    button->setCursor(Qt::PointingHandCursor);
    // The look comes from the detail's one sheet, by name.
    button->setObjectName(name);
    button->hide();
    return button;
}
} // namespace

ApproveDetailCell::ApproveDetailCell(const QString& reuseIdentifier, QWidget* parent)
    : TableViewCell(Style::Default, reuseIdentifier, parent), m_nodeNameLabel(new Label(contentView())),
      m_userNamesLabel(new Label(contentView())),
      m_agreeBtn(makeButton(contentView(), QStringLiteral("同意"), QStringLiteral("agreeButton"), 1)),
      m_refureBtn(makeButton(contentView(), QStringLiteral("拒绝"), QStringLiteral("refuseButton"), 2))
{
    setSelectionStyle(SelectionStyle::None);
    setBackgroundColor(Qt::transparent);
    QFont nodeFont = m_nodeNameLabel->font();
    nodeFont.setPixelSize(16);
    nodeFont.setBold(true);
    m_nodeNameLabel->setFont(nodeFont);
    m_userNamesLabel->setFont(namesFont());
    m_userNamesLabel->setWordWrap(true);
    m_userNamesLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    connect(m_agreeBtn, &QPushButton::clicked, this, [this] { approveAction(m_agreeBtn); });
    connect(m_refureBtn, &QPushButton::clicked, this, [this] { approveAction(m_refureBtn); });
}

int ApproveDetailCell::tagOf(const QPushButton* button)
{
    return button ? button->property(kTagProperty).toInt() : 0;
}

void ApproveDetailCell::updateWithInfo(const QJsonObject& node)
{
    m_nodeNameLabel->setText(textOf(node.value(QStringLiteral("FLOWNodeName"))));
    const ApprovalCodes::ApproverText approvers = ApprovalCodes::approverText(node);
    const bool mayDecide = ApprovalCodes::mayDecide(m_canOperate, m_nowNodeId, node,
                                                    ModelsManager::sharedInstance()->workerInfo().workerId);
    // Measured on the plain text the label shows, before it becomes the app's markup.
    m_userNamesLabel->setPlainText(approvers.text);
    // The content width less 84, held at 0 for a cell narrower than that, such as one not yet laid
    // out.
    m_userNamesLabel->setFixedWidth(qMax(0, contentView()->width() - kNamesInset));
    setHeight(m_userNamesLabel, float(FunctionManager::getFitSizeWithLabel(m_userNamesLabel).height()));
    if (approvers.colourFrom >= 0)
        m_userNamesLabel->setMarkup(ApprovalCodes::approverMarkup(approvers));
    m_agreeBtn->setVisible(mayDecide);
    m_refureBtn->setVisible(mayDecide);
    // Laid out again so the buttons move under the label's new height.
    layoutSubviews();
}

void ApproveDetailCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const int w = contentView()->width();
    m_nodeNameLabel->setGeometry(15, 10, w - 30, 22);
    m_userNamesLabel->setFixedWidth(qMax(0, w - kNamesInset));
    m_userNamesLabel->move(15, 36);
    // For a 320-wide cell, agree spans x 170 to 230 and reject spans 240 to 300.
    const int buttonsTop = int(bottom(m_userNamesLabel)) + 10;
    m_agreeBtn->setGeometry(w - 150, buttonsTop, 60, 30);
    m_refureBtn->setGeometry(w - 80, buttonsTop, 60, 30);
}

void ApproveDetailCell::approveAction(QPushButton* button)
{
    const int tag = tagOf(button);
    QString message;
    QPushButton* decided = nullptr;
    if (tag == 1) {
        message = QStringLiteral("确定同意？");
        decided = m_agreeBtn;
    } else if (tag == 2) {
        message = QStringLiteral("确定拒绝？");
        decided = m_refureBtn;
    } else {
        // Tags other than 1 and 2 do nothing.
        return;
    }
    // "确定" first, then "取消".
    Alert::showAlert(QString(), message, QStringLiteral("确定"), {QStringLiteral("取消")},
                     [self = QPointer(this), decided = QPointer(decided)](int index) {
                         if (index != 0 || !self || !decided || !self->m_callBack)
                             return;
                         self->m_callBack(decided);
                     });
}

int ApproveDetailCell::heightForNode(const QJsonObject& node, int listWidth, bool mayDecide)
{
    // The text shown, suffixes included, so the last line of a long list of approvers is never cut.
    const QString shown = ApprovalCodes::approverText(node).text;
    const int textHeight = FunctionManager::heightForStr(
        shown, namesFont(), QTextOption::WrapAtWordBoundaryOrAnywhere, qMax(1, listWidth - kNamesInset));
    // The text height is capped at 999 before 38 is added. A text 18 high gives a base of 56: a
    // deciding row is 105 high, and any other row max(64, 67) = 67.
    const int base = int(std::floor(qMin(textHeight, 999) + 38.0));
    return mayDecide ? base + 49 : qMax(base + 8, 67);
}
