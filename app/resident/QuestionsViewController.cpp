/*
 * Fetches the questionnaire of m_questionType and shows one QuestionCell per question that has
 * option text. Each question's "QueItem" text is split at '#' into a "selectArr" list that the
 * cell reads. Cells are made once per question and kept in m_cellArray, so the choices stay while
 * the screen lives. heightForQuestion mirrors the cell's own layout so the row heights match the
 * cells. "提交" sends every cell's answer(), and a successful reply pops the screen and, for kinds 1
 * and 2, records on the user that the questionnaire is done.
 */
#include "app/resident/QuestionsViewController.h"

#include "Common/FunctionManager.h"
#include "Common/TextParts.h"
#include "Common/net/JsonReading.h"
#include "Common/net/NetDataManager.h"
#include "Common/session/ModelsManager.h"
#include "Common/session/SQLiteManager.h"
#include "Common/views/TextBarButton.h"
#include "app/resident/QuestionCell.h"
#include "platform/Label.h"
#include "platform/NavigationController.h"
#include "platform/Palette.h"
#include "platform/ProgressHud.h"

#include <QFontMetricsF>
#include <QPushButton>

#include <cmath>

QuestionsViewController::QuestionsViewController(QWidget* parent) : SuperViewController(parent) {}

void QuestionsViewController::viewDidLoad()
{
    SuperViewController::viewDidLoad();
    createTableView();
    // The options' look, named once for all rows; a chosen option differs by its palette only.
    tableView()->setStyleSheet(
        Palette::flatButton(QColor(), Palette::kSizeBody, QStringLiteral("QPushButton#questionOption")) +
        QStringLiteral(" QPushButton#questionOption { text-align: left; }"
                       " QLineEdit#questionRemark { font-size: 14px; color: black; background: %1;"
                       " border: 1px solid %2; }")
            .arg(Palette::css(Palette::kFieldFill), Palette::css(Palette::kLine)));
    tableView()->setDataSource(this);
    tableView()->setDelegate(this);
    // The questions and cells start empty until the reply arrives. Submitting before then does
    // nothing, because m_loaded is false.
    m_dataArray = QJsonArray();
    m_cellArray.clear();

    m_submitButton = makeTextBarButton(QStringLiteral("提交"), 70);
    connect(m_submitButton, &QPushButton::clicked, this, &QuestionsViewController::submitAction);
    navigationItem()->setRightBarButton(m_submitButton);

    requestData();
    // A remark being typed stays above the keyboard while the screen is shown.
    setAutoKeyBoard(true);
}

QuestionCell* QuestionsViewController::cellForQuestion(int index) const
{
    return index >= 0 && index < m_cellArray.size() ? m_cellArray.at(index) : nullptr;
}

void QuestionsViewController::requestData()
{
    NetDataManager::sharedInstance()->fetchQuestionWithType(
        m_questionType, [self = QPointer(this)](const QJsonObject& reply) {
            if (self)
                self->requestBack(reply);
        });
}

void QuestionsViewController::requestBack(const QJsonObject& reply)
{
    // A reply that checkReply turns down leaves the screen as it was, with m_loaded unchanged.
    if (!FunctionManager::checkReply(reply, navigationController()))
        return;
    ProgressHud::dismiss();
    m_dataArray = QJsonArray();
    for (const QJsonValue& value : arrayOf(reply.value(QStringLiteral("Data"))).value_or(QJsonArray())) {
        QJsonObject question = objectOf(value).value_or(QJsonObject());
        const QString items = textOf(question.value(QStringLiteral("QueItem")));
        // A question without options text is not part of the questionnaire.
        if (items.isEmpty())
            continue;
        // For example, "a#b#c" becomes the option texts ["a", "b", "c"], which the cell's buttons
        // and answer() use.
        question.insert(QStringLiteral("selectArr"),
                        QJsonArray::fromStringList(TextParts::split(items, QLatin1Char('#'))));
        m_dataArray.append(question);
    }
    // Cells belong to their questions; a new set of questions starts without any.
    for (const QPointer<QuestionCell>& cell : std::as_const(m_cellArray))
        delete cell.data();
    // There is one slot per kept question, all null until cellForRowAtIndexPath fills them.
    m_cellArray = QList<QPointer<QuestionCell>>(m_dataArray.size());
    // m_loaded is set only here, after a successful reply, so it lets submitting begin.
    m_loaded = true;
    tableView()->reloadData();
}

// The steps follow the cell's layout: the title starts 4 px from the top. Type 2 adds 40 px for
// the remark field alone. Types 3 and 5 add the options plus 40 px for the remark. Any other type,
// including a missing type, adds the options plus 10 px. For example, with a 20 px title and two
// 30 px options: type 3 gives 24 + 60 + 40 = 124, and type 1 gives 24 + 60 + 10 = 94.
int QuestionsViewController::heightForQuestion(const QJsonObject& question, int listWidth, int index)
{
    // As the cell lays the question out: its title, then each option below it.
    const int h =
        QuestionCell::titleHeight(
            QuestionCell::titleText(index, textOf(question.value(QStringLiteral("QueTitle")))), listWidth) +
        4;
    const std::optional<int> type = codeOf(question.value(QStringLiteral("QueType")));
    if (type == 2)
        return h + 40;
    int options = 0;
    const QJsonArray texts = arrayOf(question.value(QStringLiteral("selectArr"))).value_or(QJsonArray());
    for (int i = 0; i < texts.size(); ++i)
        options += QuestionCell::optionHeight(QuestionCell::optionText(i, texts.at(i).toString()), listWidth);
    if (type == 3 || type == 5)
        return h + options + 40;
    return h + options + 10;
}

int QuestionsViewController::numberOfRowsInSection(TableView*, int)
{
    return int(m_dataArray.size());
}

qreal QuestionsViewController::heightForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    // The viewport width used here is the same width given to the new cell in
    // cellForRowAtIndexPath, so height and layout agree.
    return heightForQuestion(m_dataArray.at(indexPath.row).toObject(), tableView->viewport()->width(),
                             indexPath.row);
}

TableViewCell* QuestionsViewController::cellForRowAtIndexPath(TableView* tableView,
                                                              const IndexPath& indexPath)
{
    const int row = indexPath.row;
    // Made once per question and kept under its own identifier, so its choices and remark stay with it while
    // the screen lives.
    const QString identifier = QStringLiteral("cell%1").arg(row);
    // The table's own reuse is tried first, then the kept cell, and only then is a new cell made.
    if (auto* cell = qobject_cast<QuestionCell*>(tableView->dequeueReusableCellWithIdentifier(identifier)))
        return cell;
    if (QuestionCell* cell = cellForQuestion(row))
        return cell;
    auto* cell = new QuestionCell(identifier);
    // The cell is sized before updateWithInfo because its layout reads width().
    cell->resize(tableView->viewport()->width(), int(heightForRowAtIndexPath(tableView, indexPath)));
    cell->updateWithInfo(m_dataArray.at(row).toObject(), row);
    // The bound check keeps a row past the kept slots from writing outside m_cellArray.
    if (row < m_cellArray.size())
        m_cellArray[row] = cell;
    return cell;
}

void QuestionsViewController::submitAction()
{
    // Nothing to answer yet: an empty answer list would close the questionnaire for good.
    if (!m_loaded || m_dataArray.isEmpty())
        return;
    QJsonArray list;
    // A question whose cell was never made counts as unanswered. The first empty answer stops the
    // submit, and its message shows that question's number; for example, a third question left
    // unanswered gives "请回答完第3题".
    for (int i = 0; i < m_dataArray.size(); ++i) {
        const QuestionCell* cell = cellForQuestion(i);
        const QString answer = cell ? cell->answer() : QString();
        if (answer.isEmpty()) {
            ProgressHud::showError(QStringLiteral("请回答完第%1题").arg(i + 1));
            return;
        }
        // Each answer is sent in question order as one object with a "DataStr" field.
        list.append(QJsonObject{{QStringLiteral("DataStr"), answer}});
    }
    // The blocking overlay keeps the resident from tapping while the submit is in progress.
    ProgressHud::showBlocking(QStringLiteral("请稍候..."));
    NetDataManager::sharedInstance()->submitAnswerWith(m_questionType, list,
                                                       [self = QPointer(this)](const QJsonObject& reply) {
                                                           if (self)
                                                               self->submitBack(reply);
                                                       });
}

void QuestionsViewController::submitBack(const QJsonObject& reply)
{
    if (!FunctionManager::checkReply(reply, navigationController()))
        return;
    ProgressHud::showSuccess(textOf(reply.value(QStringLiteral("Result"))));
    // The kind is copied into a local before the pop, so the steps after it use only that local
    // and the shared user info.
    const qint64 kind = m_questionType;
    if (NavigationController* nav = navigationController())
        nav->pop(true);
    UserInfo& user = ModelsManager::sharedInstance()->userInfo();
    // Kinds 1 and 2 each set their own flag on the user and save it through SQLiteManager. Any
    // other kind stores nothing.
    if (kind == 1 || kind == 2) {
        if (kind == 1)
            user.isExamYL = true;
        else
            user.isExamYH = true;
        SQLiteManager::sharedInstance()->saveUser(user);
    }
}
