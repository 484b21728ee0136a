#include "Common/TextBound.h"
#include "app/resident/QuestionCell.h"
#include "app/resident/QuestionsViewController.h"
#include "app/resident/UserInfoViewController.h"
#include "tests/app/resident/ResidentFixture.h"

#include <QLineEdit>
#include <QPointer>
#include <QtTest>

using namespace SignIn;
using namespace Resident;

// A form holding a text from the server that may have been cut (the bound's length, as the reply door leaves
// a longer one) does not send it: the user sees the message for a wrong reply, the overlay no longer blocks,
// the screen stays with everything typed and picked, and the server receives nothing. A questionnaire never
// holds one as an option.
namespace {
QString atTheBound()
{
    QString text;
    while (text.size() < TextBound::kMostChars)
        text += QStringLiteral("很长的选项");
    text.truncate(TextBound::kMostChars);
    return text;
}

QList<int> chosen(const QuestionCell& cell)
{
    QList<int> list;
    for (int i = 0; i < cell.optionButtons().size(); ++i)
        if (cell.isOptionSelected(i))
            list << i;
    return list;
}

struct Stage
{
    Stage()
    {
        t.useServer(server);
        t.push(new SuperViewController);
    }
    FixtureServer server;
    ScreenTest t;
};

void refusedAndKept(Stage& s, const QString& path)
{
    QTRY_COMPARE(ProgressHud::state(), ProgressHud::State::Error);
    QCOMPARE(ProgressHud::text(), QStringLiteral("数据返回有误"));
    QVERIFY(!ProgressHud::isInputHeld());
    QCOMPARE(s.server.requestCount(path), 0);
}
} // namespace

class TestCutTextForms : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(freshStart());
        signIn();
    }
    void cleanup() { QVERIFY(finish()); }

    // A questionnaire never holds such a text as an option: of an options text at the bound, only the parts
    // that end at a "#" are offered, and the answer goes out without what may have been cut.
    void aQuestionnaireOffersNoOptionAtTheBound()
    {
        Stage s;
        const QString options = QStringLiteral("满意#") + atTheBound().left(TextBound::kMostChars - 3);
        QVERIFY(TextBound::mayBeCut(options));
        const QJsonArray questions{
            QJsonObject{{"QueTitle", "您对小区医疗服务满意吗？"}, {"QueType", 1}, {"QueItem", options}},
            QJsonObject{{"QueTitle", "您常去哪些医院？"}, {"QueType", 5}, {"QueItem", "社区医院#市医院"}}};
        s.server.setJsonReply(pathOf(54), ok(questions));
        s.server.setJsonReply(pathOf(55), ok(QJsonValue(), "提交成功"));
        QPointer<QuestionsViewController> screen = new QuestionsViewController;
        screen->setQuestionType(1);
        s.t.push(screen);
        QTRY_COMPARE(screen->dataArray().size(), 2);
        QuestionCell* cells[2];
        for (int row = 0; row < 2; ++row) {
            screen->tableView()->scrollToRowAtIndexPath({0, row});
            screen->tableView()->layoutIfNeeded();
            cells[row] = screen->cellForQuestion(row);
            QVERIFY(cells[row]);
        }
        QCOMPARE(cells[0]->optionButtons().size(), 1);
        cells[0]->optionButtons().at(0)->click();
        cells[1]->optionButtons().at(1)->click();
        QCOMPARE(chosen(*cells[0]), QList<int>{0});
        rightButton(screen)->click();

        const FixtureRequest r = ScreenTest::awaitRequest(s.server, pathOf(55));
        QCOMPARE(r.json.value("AsList").toArray(),
                 (QJsonArray{QJsonObject{{"DataStr", "满意"}}, QJsonObject{{"DataStr", "市医院"}}}));
        QTRY_VERIFY(ModelsManager::sharedInstance()->userInfo().isExamYL);
    }

    // The job came with the sign-in at the bound; the age was just typed.
    void aProfileJobAtTheBound()
    {
        ModelsManager::sharedInstance()->userInfo().job = atTheBound();
        Stage s;
        s.server.setJsonReply(pathOf(3), ok(QJsonObject(), "修改成功"));
        QPointer<UserInfoViewController> screen = new UserInfoViewController;
        s.t.push(screen);
        screen->ageField()->setText(QStringLiteral("43"));
        screen->saveButton()->click();

        refusedAndKept(s, pathOf(3));
        QCOMPARE(s.t.nav()->topViewController(), screen.data());
        QCOMPARE(screen->jobField()->text(), atTheBound());
        QCOMPARE(screen->ageField()->text(), QStringLiteral("43"));
        QCOMPARE(ModelsManager::sharedInstance()->userInfo().job, atTheBound());
    }
};

QTEST_MAIN(TestCutTextForms)
#include "tst_cuttextforms.moc"
