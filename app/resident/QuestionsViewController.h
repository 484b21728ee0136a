#pragma once

#include "Common/views/SuperViewController.h"
#include "platform/TableView.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>

class QPushButton;
class QuestionCell;

// A questionnaire of one kind for the resident: the questions one per row, the answers sent together with
// "提交". An accepted questionnaire of the medical (1) or the bank (2) kind is remembered in the resident
// record, so the home does not offer it again.
class QuestionsViewController : public SuperViewController,
                                public TableViewDataSource,
                                public TableViewDelegate
{
    Q_OBJECT
public:
    explicit QuestionsViewController(QWidget* parent = nullptr);

    qint64 questionType() const { return m_questionType; }
    void setQuestionType(qint64 type) { m_questionType = type; }

    // The question rows with their "selectArr", in order; questions without options text are left out.
    QJsonArray dataArray() const { return m_dataArray; }
    // The cell of a question, made when its row was first shown; nullptr before.
    QuestionCell* cellForQuestion(int index) const;
    QPushButton* submitButton() const { return m_submitButton; }

    void requestData();
    void requestBack(const QJsonObject& reply);
    void submitAction();
    void submitBack(const QJsonObject& reply);

    // The height of the row of the question at `index` in a list `listWidth` wide.
    static int heightForQuestion(const QJsonObject& question, int listWidth, int index = 0);

    int numberOfRowsInSection(TableView* tableView, int section) override;
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

protected:
    void viewDidLoad() override;

private:
    qint64 m_questionType = 0;
    QJsonArray m_dataArray;
    // One cell per question, never shared; index = question position, nullptr until first shown.
    QList<QPointer<QuestionCell>> m_cellArray;
    bool m_loaded = false;
    QPushButton* m_submitButton = nullptr;
};
