/*
 * Data-driven tests of ApprovalCodes and of ApproveDetailCell's row height, with no server and no
 * signed-in member. The tables pin down which JSON values count as an approval state, when a
 * server id matches the member's id, and how a node's approvers become one line of text with a
 * single orange suffix and its markup. They also check when the viewer may decide. The helpers
 * approver and node build the node objects these calls read.
 */
#include "office/approvals/ApprovalCodes.h"
#include "office/approvals/ApproveDetailCell.h"
#include "platform/Application.h"

#include <QJsonArray>
#include <QTextDocument>
#include <QtTest>

namespace {
// The id and state are taken as any JSON value, so rows can pass numbers, text, null or a missing
// value.
QJsonObject approver(const QJsonValue& id, const QString& name, const QJsonValue& state)
{
    return {{"UserID", id}, {"UserName", name}, {"UserApprovalState", state}};
}

QJsonObject node(const QJsonValue& nodeId, const QJsonArray& approvers)
{
    return {{"FLOWNodeID", nodeId}, {"FLOWNodeName", "部门审批"}, {"FlowNodeUserIDs", approvers}};
}
} // namespace

// The approval vocabulary: state texts, who counts as the signed-in member, approvers' suffixes.
class TestApprovalCodes : public QObject
{
    Q_OBJECT

private slots:
    // Rows are measured in the font the app draws them in.
    void initTestCase() { Application::installSystemFont(); }

    // Only codes 1, 2 and 3 have texts, given either as a number or as whole-number text. Every
    // other value gives an empty text.
    void stateText_data()
    {
        QTest::addColumn<QJsonValue>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << QJsonValue(1) << "审批中";
        QTest::newRow("2 as text") << QJsonValue("2") << "审批通过";
        QTest::newRow("3") << QJsonValue(3) << "审批不通过";
        QTest::newRow("0") << QJsonValue(0) << "";
        QTest::newRow("4") << QJsonValue(4) << "";
        QTest::newRow("empty text") << QJsonValue("") << "";
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << "";
        QTest::newRow("1.5") << QJsonValue(1.5) << "";
        // Only a whole number is a state: what it starts with is not.
        QTest::newRow("2x") << QJsonValue("2x") << "";
        QTest::newRow("2.0 as text") << QJsonValue("2.0") << "";
        QTest::newRow("blank, 2") << QJsonValue(" 2") << "";
        QTest::newRow("abc") << QJsonValue("abc") << "";
        // 4294967298 is 2^32 + 2, so a reading that wrapped to 32 bits would see 2. The empty text
        // shows that no wrap happens.
        QTest::newRow("2 past 32 bits") << QJsonValue("4294967298") << "";
    }
    void stateText()
    {
        QFETCH(QJsonValue, code);
        QFETCH(QString, text);
        QCOMPARE(ApprovalCodes::stateText(code), text);
    }

    // Ids match only by exact text, so "012" is not "12". An empty member id never matches, not
    // even an empty or null approver id.
    void sameId_data()
    {
        QTest::addColumn<QJsonValue>("serverId");
        QTest::addColumn<QString>("workerId");
        QTest::addColumn<bool>("same");
        QTest::newRow("number 12") << QJsonValue(12) << "12" << true;
        QTest::newRow("text 12") << QJsonValue("12") << "12" << true;
        QTest::newRow("text 012") << QJsonValue("012") << "12" << false;
        QTest::newRow("other id") << QJsonValue("13") << "12" << false;
        QTest::newRow("empty member id, null approver id") << QJsonValue(QJsonValue::Null) << "" << false;
        QTest::newRow("empty member id, empty approver id") << QJsonValue("") << "" << false;
        QTest::newRow("approver id missing") << QJsonValue(QJsonValue::Undefined) << "12" << false;
    }
    void sameId()
    {
        QFETCH(QJsonValue, serverId);
        QFETCH(QString, workerId);
        QFETCH(bool, same);
        QCOMPARE(ApprovalCodes::isSameId(serverId, workerId), same);
    }

    // Shown text, and the only part in orange: the first suffix, never a bracket of a name.
    void approverText_data()
    {
        QTest::addColumn<QJsonArray>("approvers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("orange");
        QTest::newRow("agreed and waiting")
            << QJsonArray{approver("1", "A", 1), approver("2", "B", 0)} << "A(同意),B(未审批)"
            << "(同意)";
        QTest::newRow("refused") << QJsonArray{approver("1", "A", 2)} << "A(拒绝)"
                                 << "(拒绝)";
        // State -1 and unknown states add no suffix, so nothing is orange.
        QTest::newRow("not reached") << QJsonArray{approver("1", "A", -1), approver("2", "B", -1)} << "A,B"
                                     << "";
        QTest::newRow("unknown state") << QJsonArray{approver("1", "A", 7)} << "A"
                                       << "";
        QTest::newRow("bracket in a name")
            << QJsonArray{approver("1", "王(保安)", -1), approver("2", "B", 0)} << "王(保安),B(未审批)"
            << "(未审批)";
        QTest::newRow("markup in a name")
            << QJsonArray{approver("1", "<b>王</b><img src='/dev/zero'>", 1), approver("2", "%2 &amp;", 0)}
            << "<b>王</b><img src='/dev/zero'>(同意),%2 &amp;(未审批)"
            << "(同意)";
        QTest::newRow("no approvers") << QJsonArray{} << ""
                                      << "";
        // States given as text must be whole numbers: "1x" and " 0" add no suffix, while "2" adds
        // the refusal suffix.
        QTest::newRow("state that is no whole number")
            << QJsonArray{approver("1", "A", "1x"), approver("2", "B", " 0"), approver("3", "C", "2")}
            << "A,B,C(拒绝)"
            << "(拒绝)";
        // A name turned right to left turns alone: the suffixes and names after it keep their order.
        QTest::newRow("override in a name")
            << QJsonArray{approver("1", "\u202E王五", 1), approver("2", "B", 0)}
            << "\u2068\u202E王五\u2069(同意),B(未审批)"
            << "(同意)";
    }
    void approverText()
    {
        QFETCH(QJsonArray, approvers);
        QFETCH(QString, text);
        QFETCH(QString, orange);
        const ApprovalCodes::ApproverText shown = ApprovalCodes::approverText(node(5, approvers));
        QCOMPARE(shown.text, text);
        // A negative colourFrom means no orange part. Otherwise colourFrom and colourLength index
        // into text.
        QCOMPARE(shown.colourFrom < 0 ? QString() : shown.text.mid(shown.colourFrom, shown.colourLength),
                 orange);
        const QString rich = ApprovalCodes::approverMarkup(shown).toHtml();
        // The orange colour appears at most once in the markup, and only around the expected
        // suffix.
        QCOMPARE(rich.count(QStringLiteral("color:#f08300")), orange.isEmpty() ? 0 : 1);
        if (!orange.isEmpty())
            QVERIFY(rich.contains(QStringLiteral(">%1</span>").arg(orange)));
        // Names stay text: what the markup shows is the plain text, whatever a name holds.
        QTextDocument shownDocument;
        // Parsing the markup back must give exactly the shown text, so tags and entities in names
        // come out as literal characters.
        shownDocument.setHtml(rich);
        QCOMPARE(shownDocument.toPlainText(), text);
    }

    // "CanOperate" x current node x member among the approvers.
    void mayDecide_data()
    {
        QTest::addColumn<qint64>("canOperate");
        QTest::addColumn<qint64>("nowNodeId");
        QTest::addColumn<QString>("workerId");
        QTest::addColumn<bool>("may");
        QTest::newRow("all three") << qint64(1) << qint64(5) << "7" << true;
        QTest::newRow("CanOperate 0") << qint64(0) << qint64(5) << "7" << false;
        QTest::newRow("another node") << qint64(1) << qint64(6) << "7" << false;
        QTest::newRow("not an approver") << qint64(1) << qint64(5) << "8" << false;
        QTest::newRow("no member id") << qint64(1) << qint64(5) << "" << false;
    }
    void mayDecide()
    {
        QFETCH(qint64, canOperate);
        QFETCH(qint64, nowNodeId);
        QFETCH(QString, workerId);
        QFETCH(bool, may);
        // The node id is given as text "5" while nowNodeId is a number. The approver with a null
        // id, placed before 7, matches nobody, not even an empty member id.
        const QJsonObject n =
            node("5", QJsonArray{approver(QJsonValue::Null, "无编号", 0), approver(7, "赵师傅", 0)});
        QCOMPARE(ApprovalCodes::mayDecide(canOperate, nowNodeId, n, workerId), may);
    }

    // A node row holds its approvers' text, and the buttons when the viewer may decide.
    void nodeRowHeight()
    {
        const QJsonObject shortNode = node(5, QJsonArray{approver("1", "A", -1)});
        // At width 320, a node with one approver and no buttons is 67 high.
        QCOMPARE(ApproveDetailCell::heightForNode(shortNode, 320, false), 67);
        const int withButtons = ApproveDetailCell::heightForNode(shortNode, 320, true);
        // With buttons, the row is bounded between 38 + 15 + 49 = 102 and under 38 + 30 + 49 =
        // 117, so the approvers still take a single line.
        QVERIFY(withButtons >= 38 + 15 + 49);
        QVERIFY(withButtons < 38 + 30 + 49);

        QJsonArray many;
        for (int i = 0; i < 30; ++i)
            many.append(approver(QString::number(i), QStringLiteral("审批人%1").arg(i), 0));
        const QJsonObject longNode = node(5, many);
        const int tall = ApproveDetailCell::heightForNode(longNode, 320, false);
        // Thirty approvers wrap to more than four lines of 15, so the row must be taller than 98.
        QVERIFY2(tall > 38 + 15 * 4, qPrintable(QString::number(tall)));
    }
};

QTEST_MAIN(TestApprovalCodes)
#include "tst_approvalcodes.moc"
