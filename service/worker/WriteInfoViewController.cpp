/*
 * Runs the completion form. The camera strip heads the table, the material list fills one section
 * with a trailing add row, and the labour cost sits in the footer field. Tapping the add row opens
 * an AddMaterialView over a DimmingLayer; its finish block appends the entry and reloads the
 * table. A draft set before the view loads refills the photos, materials and cost. "提交" checks the
 * cost, hands photos, materials and cost to the finish block, and then leaves the form.
 */
#include "service/worker/WriteInfoViewController.h"

#include "Common/net/JsonReading.h"
#include "Common/views/TextBarButton.h"
#include "Common/views/UITableViewCus.h"
#include "Common/views/UIView+Ext.h"
#include "platform/Keyboard.h"
#include "platform/Label.h"
#include "platform/LineField.h"
#include "platform/NavigationController.h"
#include "platform/Palette.h"
#include "platform/ProgressHud.h"
#include "platform/TableViewCell.h"
#include "platform/UnitKeepingLabel.h"
#include "service/codes/ServiceCodes.h"
#include "service/worker/AddMaterialView.h"
#include "service/worker/DimmingLayer.h"
#include "service/worker/SelectImagePartView.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

namespace {
const QString materialCellId = QStringLiteral("MaterialCell");
const QString addCellId = QStringLiteral("AddMaterialCell");

// The leading number of a text, as a single-precision value; 0 when the text starts with none.
float leadingNumber(const QString& text)
{
    // Only a leading number counts. Examples: "2.5kg" gives 2.5, " -3" gives -3, ".5" gives 0.5,
    // and "abc" gives 0.
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)"));
    const QRegularExpressionMatch match = number.match(text);
    return match.hasMatch() ? match.captured(0).trimmed().toFloat() : 0.0f;
}

class MaterialCell : public TableViewCell
{
public:
    MaterialCell() : TableViewCell(Style::Default, materialCellId)
    {
        setSelectionStyle(SelectionStyle::None);
        label = new UnitKeepingLabel(contentView());
        label->setFont(Palette::font(13));
        // Word wrap lets long material lines run to a second line inside the 52-point label.
        label->setWordWrap(true);
        Palette::setTextColor(label, Palette::kTextDark);
    }
    QLabel* label;
};

class AddCell : public TableViewCell
{
public:
    AddCell() : TableViewCell(Style::Default, addCellId)
    {
        setSelectionStyle(SelectionStyle::None);
        label = new Label(QStringLiteral("点击添加材料"), contentView());
        label->setFont(Palette::font(15));
        label->setAlignment(Qt::AlignCenter);
        Palette::setTextColor(label, Palette::kBlueAction);
    }
    QLabel* label;
};
} // namespace

WriteInfoViewController::WriteInfoViewController(QWidget* parent) : SuperViewController(parent) {}

void WriteInfoViewController::viewDidLoad()
{
    SuperViewController::viewDidLoad();
    setTitle(QStringLiteral("完成维修"));
    m_submitButton = makeTextBarButton(QStringLiteral("提交"), 70);
    connect(m_submitButton, &QPushButton::clicked, this, &WriteInfoViewController::submitAction);
    navigationItem()->setRightBarButton(m_submitButton);
    // The draft must be set before the view loads, because the material list is copied from it
    // here.
    m_materialArray = m_draft.materials;

    auto* table = new UITableViewCus(rect(), TableView::Style::Plain, this);
    table->setSeparatorStyle(TableView::SeparatorStyle::SingleLine);
    table->setBackgroundColor(Qt::transparent);
    // The 55-point bottom inset keeps the last rows scrollable past the bottom edge.
    table->setContentInset(QMargins(0, 0, 0, 55));
    table->setDataSource(this);
    table->setDelegate(this);
    table->registerCellFactory(materialCellId, [] { return new MaterialCell; });
    table->registerCellFactory(addCellId, [] { return new AddCell; });
    setTableView(table);

    // The strip starts 114 high and then follows its grid through the update block.
    m_selectImageView = new SelectImagePartView(QRect(0, 0, width(), 114));
    m_selectImageView->setVc(this);
    m_selectImageView->setUpdateFrameBlock([self = QPointer(this)] {
        if (self)
            self->updateHeadFrame();
    });
    table->setTableHeaderView(m_selectImageView);
    m_selectImageView->addPhotos(m_draft.images);

    auto* footer = new QWidget;
    footer->setAttribute(Qt::WA_StyledBackground);
    footer->setStyleSheet(QStringLiteral("background: white;"));
    footer->resize(width(), 60);
    auto* caption = new Label(QStringLiteral("人工费用："), footer);
    caption->setFont(Palette::font(15));
    caption->setGeometry(10, 12, 80, 36);
    m_moneyField = new LineField(footer);
    m_moneyField->setFont(Palette::font(15));
    m_moneyField->setGeometry(90, 12, width() - 100, 36);
    m_moneyField->setPlaceholderText(QStringLiteral("点击输入人工费用"));
    m_moneyField->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // A default draft has null money and shows "0.0"; a draft with empty but non-null money shows
    // an empty field.
    m_moneyField->setText(m_draft.money.isNull() ? QStringLiteral("0.0") : m_draft.money);
    markForBorder(m_moneyField);
    // The return key in the form's last field sends it, as "提交" does.
    Keyboard::setReturnKeySubmits(m_moneyField, m_submitButton);
    table->setTableFooterView(footer);
    setTXBorder();
    setAutoKeyBoard(true);
}

void WriteInfoViewController::updateHeadFrame()
{
    // Setting the strip again makes the list take its new height.
    tableView()->setTableHeaderView(m_selectImageView);
}

QString WriteInfoViewController::materialText(const QJsonObject& entry)
{
    const auto text = [&entry](const char* key) {
        return textOf(entry.value(QLatin1String(key)));
    };
    // Worked example: number "3" and price "2.5" give a total of 7.5. A field with no leading
    // number counts as 0, so the total is 0.
    const float total = leadingNumber(text("materialNumber")) * leadingNumber(text("materialPrice"));
    // A remark that is missing or not a string shows as "无".
    const QJsonValue remark = entry.value(QLatin1String("remark"));
    // What the worker typed, each a run of its own in the line.
    return QStringLiteral("材料名称：%1").arg(isolated(text("materialName"))) +
           QStringLiteral("   数量：%1").arg(isolated(text("materialNumber"))) +
           QStringLiteral("   单价：%1").arg(isolated(text("materialPrice"))) +
           QStringLiteral("   总价:%1元").arg(ServiceCodes::totalText(double(total))) +
           QStringLiteral("   备注：%1")
               .arg(remark.isString() ? isolated(remark.toString()) : QStringLiteral("无"));
}

int WriteInfoViewController::numberOfRowsInSection(TableView*, int)
{
    // One row per material plus the add row at the end.
    return int(m_materialArray.size()) + 1;
}

TableViewCell* WriteInfoViewController::cellForRowAtIndexPath(TableView* tableView,
                                                              const IndexPath& indexPath)
{
    // The row just past the materials is the add row.
    if (indexPath.row >= m_materialArray.size()) {
        auto* cell = static_cast<AddCell*>(tableView->dequeueReusableCellWithIdentifier(addCellId));
        cell->label->setGeometry(0, 0, ::width(tableView), 46);
        return cell;
    }
    auto* cell = static_cast<MaterialCell*>(tableView->dequeueReusableCellWithIdentifier(materialCellId));
    cell->label->setGeometry(10, 4, ::width(tableView) - 20, 52);
    cell->label->setText(materialText(objectOf(m_materialArray.at(indexPath.row)).value_or(QJsonObject())));
    return cell;
}

bool WriteInfoViewController::canEditRowAtIndexPath(TableView*, const IndexPath& indexPath)
{
    // Only material rows can be swiped away; the add row cannot.
    return indexPath.row < m_materialArray.size();
}

void WriteInfoViewController::commitDeleteForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    // A delete aimed at the add row is ignored.
    if (indexPath.row >= m_materialArray.size())
        return;
    m_materialArray.removeAt(indexPath.row);
    tableView->reloadData();
}

qreal WriteInfoViewController::heightForRowAtIndexPath(TableView*, const IndexPath& indexPath)
{
    // Material rows are 60 high to fit their wrapped label; the add row is 46 high.
    return indexPath.row < m_materialArray.size() ? 60 : 46;
}

qreal WriteInfoViewController::heightForHeaderInSection(TableView*, int)
{
    return 22;
}

QWidget* WriteInfoViewController::viewForHeaderInSection(TableView* tableView, int)
{
    // A new header label is made each time the table asks for one.
    auto* header = new Label(QStringLiteral("  材料列表"));
    header->setFont(Palette::font(13));
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(Palette::sheet(QStringLiteral("background: @lineFaint; color: @textCaption;")));
    header->resize(::width(tableView), 22);
    return header;
}

void WriteInfoViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, false);
    // Only the add row reacts to a tap; material rows just deselect.
    if (indexPath.row == m_materialArray.size())
        showAddMaterialView();
}

void WriteInfoViewController::scrollViewWillBeginDragging(TableView*)
{
    Keyboard::endEditing();
}

void WriteInfoViewController::showAddMaterialView()
{
    // Only one material panel at a time.
    if (m_addMaterialView)
        return;
    m_dimmingLayer = new DimmingLayer(this);
    connect(m_dimmingLayer, &DimmingLayer::tapped, this, &WriteInfoViewController::hiddenAddMaterialView);
    m_addMaterialView = new AddMaterialView(m_dimmingLayer);
    m_addMaterialView->initView();
    // The panel has a fixed frame of 312 × 263 at (4, 50) inside the layer.
    m_addMaterialView->setGeometry(4, 50, 312, 263);
    m_addMaterialView->setFinishBlock([self = QPointer(this)](const QJsonObject& entry) {
        if (self)
            self->addMaterial(entry);
    });
    m_addMaterialView->show();
    // The name field takes focus so typing can start at once.
    m_addMaterialView->nameTextField()->setFocus();
}

void WriteInfoViewController::addMaterial(const QJsonObject& entry)
{
    m_materialArray.append(entry);
    tableView()->reloadData();
    // The panel is a child of the layer, so closing the layer removes the panel as well.
    closeMaterialPanel();
}

void WriteInfoViewController::hiddenAddMaterialView()
{
    // The layer starts fading first, so the panel fades with it rather than in a second, nested fade.
    const QPointer<AddMaterialView> panel = m_addMaterialView;
    closeMaterialPanel();
    if (panel)
        panel->hidden();
}

void WriteInfoViewController::closeMaterialPanel()
{
    if (m_dimmingLayer)
        m_dimmingLayer->fadeOut();
    m_dimmingLayer = nullptr;
    // The pointers are dropped at once so the add row can open a fresh panel.
    m_addMaterialView = nullptr;
}

void WriteInfoViewController::submitAction()
{
    Keyboard::endEditing();
    const QString money = m_moneyField->text();
    // An empty cost is refused; the field starts at "0.0" so the cost is never blank unless
    // cleared.
    if (money.isEmpty()) {
        ProgressHud::showError(QStringLiteral("请输入人工成本"));
        return;
    }
    // The cost must also pass AddMaterialView::isAmount.
    if (!AddMaterialView::isAmount(money)) {
        ProgressHud::showError(QStringLiteral("人工成本只能输入数字"));
        return;
    }
    const Record record{m_selectImageView->photos(), m_materialArray, money};
    // The block may lead the opener to send at once; this form leaves either way.
    QPointer<WriteInfoViewController> self(this);
    if (m_finishBlock)
        m_finishBlock(record);
    // Leaves only if the form still exists and still has a navigation controller after the block.
    if (self && navigationController())
        navigationController()->pop(true);
}
