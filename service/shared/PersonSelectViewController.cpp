/*
 * A two-level picker of repair groups and their workers, built on PersonsListViewController.
 * requestData loads the groups, a tap on a group row pushes a worker-level picker with that
 * group's ListRepairMan array, and the check buttons toggle row indices in m_selectedRows.
 * finishAction hands the chosen worker objects to m_selectBack and then pops to the nearest screen
 * below the pickers. At the group level these are the workers of every checked group, listed once
 * each. The callback is passed down to each pushed level, so either level can finish.
 */
#include "service/shared/PersonSelectViewController.h"

#include "Common/FunctionManager.h"
#include "Common/net/JsonReading.h"
#include "Common/net/NetDataManager.h"
#include "platform/NavigationController.h"
#include "platform/ProgressHud.h"
#include "service/shared/PersonCell.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSet>

namespace {
QJsonArray workersOf(const QJsonObject& group)
{
    return arrayOf(group.value(QStringLiteral("ListRepairMan"))).value_or(QJsonArray());
}
} // namespace

PersonSelectViewController::PersonSelectViewController(QWidget* parent) : PersonsListViewController(parent) {}

void PersonSelectViewController::viewDidLoad()
{
    // Every level starts with nothing checked.
    m_selectedRows.clear();
    PersonsListViewController::viewDidLoad();

    auto* done = new QPushButton(QStringLiteral("完成"));
    done->setFixedSize(70, 44);
    done->setFlat(true);
    QFont font = done->font();
    font.setPixelSize(16);
    done->setFont(font);
    done->setStyleSheet(
        QStringLiteral("QPushButton { color: white; border: none; background: transparent; }"));
    connect(done, &QPushButton::clicked, this, &PersonSelectViewController::finishAction);
    navigationItem()->setRightBarButton(done);
}

PersonCell* PersonSelectViewController::makeCell()
{
    auto* cell = new PersonCell(cellId);
    QPushButton* check = cell->checkButton();
    // The button is captured so selectPerson can find its cell when it is clicked.
    connect(check, &QPushButton::clicked, this, [this, check] { selectPerson(check); });
    return cell;
}

void PersonSelectViewController::requestData()
{
    // The fetched rows are groups, so the level is set before the reply arrives.
    m_personType = groupLevel;
    NetDataManager::sharedInstance()->fetchRepairManWithCallBack(
        [self = QPointer<PersonsListViewController>(this)](const QJsonObject& reply) {
            if (self)
                self->requestDataBack(reply);
        });
}

QJsonArray PersonSelectViewController::selectArray() const
{
    QJsonArray rows;
    // Rows come back in the order they were checked.
    for (int row : m_selectedRows)
        rows.append(rowAt(row));
    return rows;
}

bool PersonSelectViewController::isChecked(int row) const
{
    return m_selectedRows.contains(row);
}

TableViewCell* PersonSelectViewController::cellForRowAtIndexPath(TableView* tableView,
                                                                 const IndexPath& indexPath)
{
    auto* cell = static_cast<PersonCell*>(tableView->dequeueReusableCellWithIdentifier(cellId));
    const QJsonObject row = rowAt(indexPath.row);
    cell->setAccessory(TableViewCell::Accessory::None);
    cell->setSelectionStyle(TableViewCell::SelectionStyle::None);
    cell->setCheckShown(true);
    if (m_personType == workerLevel) {
        cell->setPhotoPath(textOf(row.value(QStringLiteral("RepairManImg"))), true);
        cell->textLabel()->setText(
            QStringLiteral("            %1").arg(textOf(row.value(QStringLiteral("RepairManName")))));
    } else {
        // Group rows show no photo.
        cell->setPhotoPath(QString(), false);
        cell->textLabel()->setText(textOf(row.value(QStringLiteral("RepairGroupName"))));
    }
    cell->setChecked(isChecked(indexPath.row));
    return cell;
}

void PersonSelectViewController::selectPerson(QAbstractButton* sender)
{
    TableViewCell* cell = FunctionManager::cellForChildView(sender);
    if (!cell || !tableView())
        return;
    int row = -1;
    // The button only knows its cell, so the row is found by matching the visible cells.
    for (const IndexPath& path : tableView()->indexPathsForVisibleRows()) {
        if (tableView()->cellForRowAtIndexPath(path) == cell)
            row = path.row;
    }
    // A cell that matches no visible row, or a row past the data, is ignored.
    if (row < 0 || row >= m_personArray.size())
        return;
    const bool nowOn = !isChecked(row);
    if (nowOn)
        m_selectedRows.append(row);
    else
        m_selectedRows.removeAll(row);
    static_cast<PersonCell*>(cell)->setChecked(nowOn);
}

void PersonSelectViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    // Only group rows open a deeper level. A tap on a worker row only deselects it.
    if (m_personType != groupLevel || indexPath.row < 0 || indexPath.row >= m_personArray.size())
        return;
    auto* workers = new PersonSelectViewController;
    workers->setPersonType(workerLevel);
    // A group without a proper worker list opens an empty level.
    workers->setPersonArray(workersOf(rowAt(indexPath.row)));
    workers->setSelectBack(m_selectBack);
    if (NavigationController* nav = navigationController())
        nav->push(workers, true);
    else
        workers->deleteLater();
}

void PersonSelectViewController::finishAction()
{
    QJsonArray result;
    if (m_personType == groupLevel) {
        // A worker in two checked groups is handed back once, where the first of them lists him: a repeated
        // id would dispatch the same person twice.
        QSet<qint64> ids;
        for (int row : m_selectedRows) {
            for (const QJsonValue& worker : workersOf(rowAt(row))) {
                const qint64 id =
                    intOf(objectOf(worker).value_or(QJsonObject()).value(QStringLiteral("RepairManID")));
                // Workers with a positive RepairManID are de-duplicated by id, and the rest by
                // exact JSON equality. For example, group A with workers 1 and 2 plus group B with
                // 2 and 3 gives 1, 2, 3.
                if (id > 0 ? ids.contains(id) : result.contains(worker))
                    continue;
                ids.insert(id);
                result.append(worker);
            }
        }
    } else {
        result = selectArray();
    }
    // With nothing chosen, an error shows and the picker stays open.
    if (result.isEmpty()) {
        ProgressHud::showError(QStringLiteral("请先选择人员"));
        return;
    }
    if (m_selectBack)
        m_selectBack(result);
    NavigationController* nav = navigationController();
    if (!nav)
        return;
    const QList<Screen*> stack = nav->viewControllers();
    // The walk goes down from the top to the first screen that is not a picker, so both levels
    // close together. For example, the stack [A, groups, workers] pops to A.
    for (int i = int(stack.size()) - 1; i >= 0; --i) {
        if (!qobject_cast<PersonSelectViewController*>(stack.at(i))) {
            nav->popTo(stack.at(i), true);
            return;
        }
    }
}
