/*
 * Tests the questionnaire screen and its question cell. A cell is built from a question object
 * holding a type, a title and options split from a #-joined text; it tracks which options are
 * chosen, plus a remark field for some types, and joins them into an answer. The screen loads its
 * questions from a fixture server, keeps only those it can show, requires every shown question to
 * be answered before it submits them as AsList, and on acceptance sets a stored exam flag that
 * depends on the kind. Stage sets the title and kind before open pushes the screen. The long-text
 * slot also walks Tab focus across the window.
 */
#include "Common/TextBound.h"
#include "Common/TextParts.h"
#include "app/resident/QuestionCell.h"
#include "app/resident/QuestionsViewController.h"
#include "platform/MainWindow.h"
#include "tests/app/resident/ResidentFixture.h"
#include "tests/support/TabWalk.h"

#include <QLineEdit>
#include <QPointer>
#include <QtTest>

using namespace SignIn;
using namespace Resident;

namespace {
// The list and submit paths are shared by every slot, for both setting replies and counting
// requests.
const QString kListPath = pathOf(54);
const QString kSubmitPath = pathOf(55);

// QueType is a number, while the options stay a single #-joined string.
QJsonObject question(const QString& title, int type, const QString& items)
{
    return QJsonObject{{"QueTitle", title}, {"QueType", type}, {"QueItem", items}};
}

// Gives the cell its options as selectArr, the QueItem text split on #. Because empty parts are
// kept, "甲#" gives 甲 and an empty last option, which answerText relies on.
QJsonObject withOptions(QJsonObject q)
{
    q.insert("selectArr", QJsonArray::fromStringList(q.value("QueItem").toString().split('#')));
    return q;
}

// Returns the indexes of the selected options in ascending order, whatever order they were tapped
// in.
QList<int> chosen(const QuestionCell& cell)
{
    QList<int> list;
    for (int i = 0; i < cell.optionButtons().size(); ++i)
        if (cell.isOptionSelected(i))
            list << i;
    return list;
}

// The second question has no options, and the screen drops it. Three of the four are therefore
// loaded, and the second row shown is the third entry here.
const QJsonArray kQuestions{
    question("您对小区医疗服务满意吗？", 1, "满意#一般#不满意"), question("没有选项的问题", 1, ""),
    question("您常去哪些医院？", 5, "社区医院#市医院#中医院"), question("其它建议", 2, "无")};

struct Stage
{
    explicit Stage(qint64 kind)
    {
        t.useServer(server);
        t.push(new SuperViewController);
        screen = new QuestionsViewController;
        // Kind 1 gets the medical title; any other kind gets the bank one.
        screen->setTitle(kind == 1 ? "智慧医疗" : "银行取票");
        // The kind is set before open, and the list request carries it as ExamType.
        screen->setQuestionType(kind);
    }
    void open() { t.push(screen); }
    // The row is scrolled into view and laid out first, so that its cell exists and is placed
    // before it is read.
    QuestionCell* cell(int row)
    {
        screen->tableView()->scrollToRowAtIndexPath({0, row});
        screen->tableView()->layoutIfNeeded();
        return screen->cellForQuestion(row);
    }
    FixtureServer server;
    ScreenTest t;
    QPointer<QuestionsViewController> screen;
};
} // namespace

// Questionnaires: the question cell's choices and answer, and the screen against a real server.
class TestQuestions : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(freshStart());
        signIn();
    }
    void cleanup() { QVERIFY(finish()); }

    void choosing_data()
    {
        // Types 1 and 3 are single choice: a tap moves the choice, and tapping the chosen option
        // keeps it. Types 4 and 5 toggle on and off. Type 7 only ever adds.
        QTest::addColumn<int>("type");
        QTest::addColumn<QList<int>>("taps");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("single: moves") << 1 << QList<int>{0, 2} << QList<int>{2};
        QTest::newRow("single: tapping the chosen keeps it") << 1 << QList<int>{1, 1} << QList<int>{1};
        // Types 3 and 5 also have a remark field. In choosing, the field's presence is checked
        // against hasRemark.
        QTest::newRow("single with remark") << 3 << QList<int>{2, 0} << QList<int>{0};
        QTest::newRow("multiple: on and off") << 4 << QList<int>{0, 2, 0} << QList<int>{2};
        QTest::newRow("multiple with remark") << 5 << QList<int>{1, 2} << QList<int>{1, 2};
        QTest::newRow("other type: never off") << 7 << QList<int>{0, 0, 1} << QList<int>{0, 1};
    }
    void choosing()
    {
        QFETCH(int, type);
        QFETCH(QList<int>, taps);
        QFETCH(QList<int>, expected);
        QuestionCell cell("c");
        cell.resize(320, 200);
        cell.updateWithInfo(withOptions(question("题", type, "甲#乙#丙")), 0);
        QCOMPARE(cell.optionButtons().size(), 3);
        // The remark field exists exactly when hasRemark says the type takes one.
        QCOMPARE(cell.remarkField() != nullptr, QuestionCell::hasRemark(type));
        for (int tap : taps)
            cell.optionButtons().at(tap)->click();
        QCOMPARE(chosen(cell), expected);
    }

    void answerText_data()
    {
        // The answer is the chosen options in option order, then the remark, all joined with #.
        // With nothing chosen and no remark, the answer is empty.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("items");
        QTest::addColumn<QList<int>>("taps");
        QTest::addColumn<QString>("remark");
        QTest::addColumn<QString>("answer");
        QTest::newRow("nothing") << 5 << "甲#乙" << QList<int>{} << ""
                                 << "";
        QTest::newRow("options only, in option order") << 4 << "甲#乙#丙" << QList<int>{2, 0} << ""
                                                       << "甲#丙";
        QTest::newRow("remark only") << 5 << "甲#乙" << QList<int>{} << "很好"
                                     << "很好";
        QTest::newRow("both") << 5 << "甲#乙#丙" << QList<int>{0, 1} << "再加一条"
                              << "甲#乙#再加一条";
        // A # typed in the remark is sent as it is, so the answer's parts cannot be told apart by
        // # alone.
        QTest::newRow("a remark holding #") << 3 << "甲#乙" << QList<int>{1} << "a#b"
                                            << "乙#a#b";
        QTest::newRow("free text") << 2 << "无" << QList<int>{} << "多种树"
                                   << "多种树";
        // An empty option chosen on its own gives an empty answer, the same as choosing nothing.
        // Chosen after 甲, it leaves a trailing #.
        QTest::newRow("empty last option alone") << 1 << "甲#" << QList<int>{1} << ""
                                                 << "";
        QTest::newRow("empty last option after another") << 4 << "甲#" << QList<int>{0, 1} << ""
                                                         << "甲#";
    }
    void answerText()
    {
        QFETCH(int, type);
        QFETCH(QString, items);
        QFETCH(QList<int>, taps);
        QFETCH(QString, remark);
        QFETCH(QString, answer);
        QuestionCell cell("c");
        cell.resize(320, 200);
        cell.updateWithInfo(withOptions(question("题", type, items)), 0);
        for (int tap : taps)
            cell.optionButtons().at(tap)->click();
        // Only non-empty remarks are typed, because the type 1 and 4 rows have no remark field to
        // write to.
        if (!remark.isEmpty())
            cell.remarkField()->setText(remark);
        QCOMPARE(cell.answer(), answer);
    }

    void optionsAreLetteredAToE()
    {
        QuestionCell cell("c");
        cell.resize(320, 300);
        // Index 4 gives the title 5., so questions are numbered from one.
        cell.updateWithInfo(withOptions(question("您的年龄段？", 1, "1#2#3#4#5#6#7")), 4);
        QCOMPARE(cell.titleLabel()->text(), QStringLiteral("5.您的年龄段？"));
        QStringList titles;
        for (QPushButton* b : cell.optionButtons())
            titles << b->text();
        // Letters stop at E, and the sixth and seventh options reuse it.
        QCOMPARE(titles, (QStringList{"A.1", "B.2", "C.3", "D.4", "E.5", "E.6", "E.7"}));
    }

    void rowHeightFollowsTypeAndOptions()
    {
        const int w = 320;
        const QJsonObject single = withOptions(question("短题", 1, "甲#乙#丙"));
        const QJsonObject remark = withOptions(question("短题", 3, "甲#乙#丙"));
        const QJsonObject free = withOptions(question("短题", 2, "甲#乙#丙"));
        // With h the free-text row's height less 40, a single-choice row of three options is h +
        // 100 and one with a remark is h + 130. The three options account for 90; the row then
        // ends with 10 more without a remark or 40 with one, as in the free-text row.
        const int h = QuestionsViewController::heightForQuestion(free, w) - 40;
        // A positive h is required so the title has some height and the equalities cannot hold
        // trivially.
        QVERIFY(h > 5);
        QCOMPARE(QuestionsViewController::heightForQuestion(single, w), h + 90 + 10);
        QCOMPARE(QuestionsViewController::heightForQuestion(remark, w), h + 90 + 40);
    }

    // The screen lists the questions with options text, and "提交" names the first one without an answer.
    void submittingNeedsEveryAnswer()
    {
        Stage s(1);
        s.server.setJsonReply(kListPath, ok(kQuestions));
        s.server.setJsonReply(kSubmitPath, ok(QJsonValue(), "提交成功"));
        s.open();
        // The list request carries the kind as text and the signed-in phone number as UserID.
        const FixtureRequest r = ScreenTest::awaitRequest(s.server, kListPath);
        QCOMPARE(r.json.value("ExamType").toString(), QStringLiteral("1"));
        QCOMPARE(r.json.value("UserID").toString(), QStringLiteral("13800000001"));
        // Three of the four questions remain; the one without options is dropped.
        QTRY_COMPARE(s.screen->dataArray().size(), 3);
        // Once loading finishes, no overlay remains.
        QVERIFY(!ProgressHud::isVisible());
        QCOMPARE(s.screen->title(), QStringLiteral("智慧医疗"));
        QCOMPARE(rightButton(s.screen)->text(), QStringLiteral("提交"));

        QuestionCell* first = s.cell(0);
        QVERIFY(first);
        // Only the first question is answered, so submit names question 2 and sends nothing.
        first->optionButtons().at(1)->click();
        rightButton(s.screen)->click();
        QCOMPARE(ProgressHud::text(), QStringLiteral("请回答完第2题"));
        // The second shown question takes options and a remark. A remark alone answers it, so the
        // next check names question 3.
        QCOMPARE(s.cell(1)->titleLabel()->text(), QStringLiteral("2.您常去哪些医院？"));
        s.cell(1)->remarkField()->setText(QStringLiteral("离家近#方便"));
        s.t.shot("app_questions");
        rightButton(s.screen)->click();
        QCOMPARE(ProgressHud::text(), QStringLiteral("请回答完第3题"));
        QCOMPARE(s.server.requestCount(kSubmitPath), 0);
    }

    // Sends the answers; what an accepted or refused submission does to the screen and the stored flags.
    void submission_data()
    {
        // On acceptance, kind 1 sets isExamYL and kind 2 sets isExamYH. Any other kind, and any
        // refusal, sets neither.
        QTest::addColumn<qint64>("kind");
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<bool>("popped");
        QTest::addColumn<bool>("examYL");
        QTest::addColumn<bool>("examYH");
        QTest::newRow("medical accepted")
            << qint64(1) << ok(QJsonValue(), "提交成功") << true << true << false;
        QTest::newRow("bank accepted") << qint64(2) << ok(QJsonValue(), "提交成功") << true << false << true;
        QTest::newRow("other kind accepted")
            << qint64(3) << ok(QJsonValue(), "提交成功") << true << false << false;
        QTest::newRow("refused") << qint64(1) << refused("提交失败") << false << false << false;
    }
    void submission()
    {
        QFETCH(qint64, kind);
        QFETCH(QJsonObject, reply);
        QFETCH(bool, popped);
        QFETCH(bool, examYL);
        QFETCH(bool, examYH);
        Stage s(kind);
        s.server.setJsonReply(kListPath, ok(QJsonArray{kQuestions.at(0), kQuestions.at(2)}));
        s.server.setJsonReply(kSubmitPath, reply);
        s.open();
        QTRY_COMPARE(s.screen->dataArray().size(), 2);
        // Question 2 is tapped at 2 and then 0. The answer lists the options in option order with
        // the remark last: 社区医院#中医院#无.
        s.cell(0)->optionButtons().at(0)->click();
        s.cell(1)->optionButtons().at(2)->click();
        s.cell(1)->optionButtons().at(0)->click();
        s.cell(1)->remarkField()->setText(QStringLiteral("无"));
        rightButton(s.screen)->click();
        QCOMPARE(ProgressHud::state(), ProgressHud::State::BusyBlocking);
        const FixtureRequest r = ScreenTest::awaitRequest(s.server, kSubmitPath);
        QCOMPARE(r.json.value("ExamTypeID").toString(), QString::number(kind));
        QCOMPARE(r.json.value("UserTel").toString(), QStringLiteral("13800000001"));
        QCOMPARE(r.json.value("UserName").toString(), QStringLiteral("王建国"));
        // AsList holds one DataStr per shown question, in row order.
        QCOMPARE(
            r.json.value("AsList").toArray(),
            (QJsonArray{QJsonObject{{"DataStr", "满意"}}, QJsonObject{{"DataStr", "社区医院#中医院#无"}}}));
        QTRY_COMPARE(NetDataManager::sharedInstance()->runningCount(), 0);
        QTRY_COMPARE(s.t.nav()->topViewController() != s.screen.data(), popped);
        // The overlay shows the reply's Result text, whether the submission was accepted or
        // refused.
        QCOMPARE(ProgressHud::text(), reply.value("Result").toString());
        if (!popped) {
            // Everything chosen stays for another try.
            QCOMPARE(chosen(*s.cell(1)), (QList<int>{0, 2}));
            QCOMPARE(s.cell(1)->remarkField()->text(), QStringLiteral("无"));
        }
        QCOMPARE(ModelsManager::sharedInstance()->userInfo().isExamYL, examYL);
        QCOMPARE(ModelsManager::sharedInstance()->userInfo().isExamYH, examYH);
        // The flags are in the store, so they survive a restart.
        SQLiteManager::sharedInstance()->closeDB();
        SQLiteManager::sharedInstance()->initDatabase();
        const UserInfo stored = SQLiteManager::sharedInstance()->fetchUserInfo();
        QCOMPARE(stored.isExamYL, examYL);
        QCOMPARE(stored.isExamYH, examYH);
    }

    // A long text in the first question (an unbroken title, a title of Chinese, an unbroken option, an option
    // cut at the door, options of separators only) hides nothing: each question's title wraps, its options
    // follow below it within its row, every option answers a tap, the list scrolls to the last question, and
    // Tab reaches every stop the same questionnaire has with its short texts.
    void aLongTextHidesNoQuestion_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("options"); // how many options the first question shows
        // most is the text bound and parts the largest number of parts a split keeps. A text of
        // most # characters would split into most + 1 empty parts, but the row expects parts
        // options.
        const qsizetype most = TextBound::kMostChars;
        const int parts = int(TextParts::kMostParts);
        QTest::newRow("unbroken title") << "QueTitle" << QString(most, 'x') << 3;
        QTest::newRow("title of Chinese") << "QueTitle" << QString(most, QChar(0x957F)) << 3;
        // Two units under the bound: a text of the bound, or one unit less, may have been cut at the door.
        QTest::newRow("unbroken option") << "QueItem"
                                         << "满意#" + QString(most - 9, 'x') + "#不满意" << 3;
        // Cut at the door inside its last option, which is left out: "不满" was never an option.
        QTest::newRow("option cut at the door") << "QueItem"
                                                << "满意#" + QString(most - 6, 'x') + "#不满意很多" << 2;
        // The separators-only row expects exactly kMostParts options.
        QTest::newRow("separators only") << "QueItem" << QString(most, '#') << parts;
    }
    void aLongTextHidesNoQuestion()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(int, options);
        // The two lists differ only in the first question's key.
        const QJsonArray shortList{kQuestions.at(0), kQuestions.at(2), kQuestions.at(3)};
        QJsonObject first = kQuestions.at(0).toObject();
        first.insert(key, text);
        const QJsonArray longList{first, kQuestions.at(2), kQuestions.at(3)};
        QStringList shortStops;
        // The short list runs first, so its Tab stops are known when the long list is walked.
        for (const QJsonArray& list : {shortList, longList}) {
            Stage s(1);
            s.server.setJsonReply(kListPath, ok(list));
            s.open();
            QTRY_COMPARE(s.screen->dataArray().size(), 3);
            TableView* table = s.screen->tableView();
            for (int row = 0; row < 3; ++row) {
                QuestionCell* cell = s.cell(row);
                QVERIFY(cell);
                const QList<QPushButton*> buttons = cell->optionButtons();
                // The last question takes a remark only.
                QCOMPARE(buttons.size(), row == 0 && list == longList ? options : row == 2 ? 0 : 3);
                // The row holds its title, then its options one below the other, then the remark field.
                const QRect title = cell->titleLabel()->geometry();
                // A title is at least one line high and at most 1000 pixels, so a long text wraps
                // without spreading without bound.
                QVERIFY2(title.height() >= cell->titleLabel()->fontMetrics().lineSpacing() &&
                             title.height() <= 1000,
                         qPrintable(QString::number(title.height())));
                int bottom = title.bottom();
                for (QPushButton* button : buttons) {
                    // Each option starts below the item before it.
                    QVERIFY2(button->y() > bottom, qPrintable(button->text().left(20)));
                    QVERIFY(button->height() >= 30);
                    bottom = button->geometry().bottom();
                }
                if (cell->remarkField())
                    bottom = cell->remarkField()->geometry().bottom();
                QVERIFY2(
                    bottom < cell->height(),
                    qPrintable(QStringLiteral("row %1: %2 of %3").arg(row).arg(bottom).arg(cell->height())));
                // The table's row height equals the cell's, so the table and the cell agree on the
                // row.
                QCOMPARE(table->rectForRowAtIndexPath({0, row}).height(), cell->height());
                // Each option answers a tap where it shows: the last one, and the first.
                for (QPushButton* button :
                     buttons.isEmpty() ? QList<QPushButton*>() : QList{buttons.last(), buttons.first()}) {
                    // The button's origin is mapped to the cell and then offset by the row's top,
                    // so the exact button is scrolled into view even far down a tall row.
                    table->scrollRectToVisible(QRect(button->mapTo(cell, QPoint(0, 0)) +
                                                         table->rectForRowAtIndexPath({0, row}).topLeft(),
                                                     button->size()));
                    table->layoutIfNeeded();
                    QVERIFY(button->isVisible());
                    QTest::mouseClick(button, Qt::LeftButton);
                    QVERIFY(cell->isOptionSelected(int(buttons.indexOf(button))));
                }
            }
            s.t.shot(list == longList ? QStringLiteral("app_questions_long_") +
                                            QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_')
                                      : QStringLiteral("app_questions_short"));
            // The walk starts from the top with this window active, so keyboard focus begins here.
            table->scrollToTop();
            s.t.window()->activateWindow();
            QTRY_VERIFY(QApplication::activeWindow() == s.t.window());
            const TabWalk::Result walk = TabWalk::walk(s.t.window());
            QVERIFY2(walk.faults.isEmpty(), qPrintable(walk.faults.join('\n')));
            // The short list's stops are the reference for the long list.
            if (list == shortList) {
                shortStops = TabWalk::kinds(walk);
                continue;
            }
            // lostStops gives the stops the short list had and the long list lacks.
            QStringList lost = TabWalk::lostStops(shortStops, TabWalk::kinds(walk));
            // An option left out is one stop fewer, and nothing else is.
            const QPushButton* option = s.cell(0)->optionButtons().value(0);
            QVERIFY(option);
            // Each option the long row leaves out removes one stop named by the option's class and
            // objectName. Anything still lost after that fails the test.
            for (int i = options; i < 3; ++i)
                QVERIFY(lost.removeOne(QString::fromLatin1(option->metaObject()->className()) +
                                       QLatin1Char('#') + option->objectName()));
            QVERIFY2(lost.isEmpty(), qPrintable(lost.join(QStringLiteral(", "))));
        }
    }

    void submitDoesNothingWithoutQuestions_data()
    {
        // In one row the list reply is held back, so nothing has loaded yet. In the other it
        // arrives holding only the question without options, which the screen drops.
        QTest::addColumn<bool>("loaded");
        QTest::newRow("before the questions arrive") << false;
        QTest::newRow("no question with options") << true;
    }
    void submitDoesNothingWithoutQuestions()
    {
        QFETCH(bool, loaded);
        Stage s(1);
        const QJsonObject list = ok(QJsonArray{kQuestions.at(1)});
        // A hanging reply stays with the server until releaseHung.
        s.server.setReply(kListPath, loaded ? FixtureReply::json(list) : FixtureReply::json(list).hanging());
        s.server.setJsonReply(kSubmitPath, ok(QJsonValue(), "提交成功"));
        s.open();
        QVERIFY(s.server.waitForRequestsTo(kListPath, 1));
        if (loaded)
            QTRY_COMPARE(NetDataManager::sharedInstance()->runningCount(), 0);
        // Submitting with no questions shown sends nothing and stays on the screen.
        rightButton(s.screen)->click();
        QCoreApplication::processEvents();
        // The held reply is released after the click. Even once it lands, the list stays empty,
        // since its only question has no options.
        s.server.releaseHung();
        QTRY_VERIFY(NetDataManager::sharedInstance()->runningCount() == 0);
        QCOMPARE(s.screen->dataArray().size(), 0);
        QCOMPARE(s.server.requestCount(kSubmitPath), 0);
        // No exam flag is set.
        QVERIFY(!ModelsManager::sharedInstance()->userInfo().isExamYL);
        QCOMPARE(s.t.nav()->topViewController(), s.screen.data());
    }
};

QTEST_MAIN(TestQuestions)
#include "tst_questions.moc"
