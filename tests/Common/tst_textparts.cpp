/*
 * Runs TextParts::split through one data table whose rows give a text, the empty-part behaviour,
 * the expected parts and whether each of its two warnings must appear. The test slot turns those
 * flags into QTest::ignoreMessage patterns, fails on any other warning, and where nothing is left
 * out also requires the same result as QString::split.
 */
#include "Common/TextParts.h"

#include "Common/TextBound.h"

#include <QtTest>

// A split of an outside text: as QString::split up to the bound on parts, the rest left out with a log line;
// of a text that may have been cut at the door, the part after its last separator left out too.
class TestTextParts : public QObject
{
    Q_OBJECT

private slots:
    void split_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("skipEmpty");
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<bool>("leavesOut");
        QTest::addColumn<bool>("leavesCutOut"); // the last part, as the text may have been cut
        // most bounds the number of parts and bound the number of characters in a text.
        const qsizetype most = TextParts::kMostParts;
        const qsizetype bound = TextBound::kMostChars;
        // letters(n) gives n one-letter strings that cycle from a to z.
        const auto letters = [](qsizetype count) {
            QStringList list;
            for (qsizetype i = 0; i < count; ++i)
                list << QString(QChar(char16_t(u'a' + i % 26)));
            return list;
        };
        QTest::newRow("options") << "满意#一般#不满意" << false << QStringList{"满意", "一般", "不满意"}
                                 << false << false;
        QTest::newRow("empty text") << "" << false << QStringList{""} << false << false;
        QTest::newRow("empty text, skipping") << "" << true << QStringList{} << false << false;
        QTest::newRow("empty parts kept")
            << "#a##" << false << QStringList{"", "a", "", ""} << false << false;
        QTest::newRow("empty parts skipped") << "#a##b#" << true << QStringList{"a", "b"} << false << false;
        QTest::newRow("as many parts as the bound")
            << letters(most).join('#') << false << letters(most) << false << false;
        // One part past the bound keeps the first most parts and warns.
        QTest::newRow("one part more")
            << letters(most + 1).join('#') << false << letters(most) << true << false;
        // A text of separators alone yields most empty parts and warns; with skipping, empty parts
        // do not count, so nothing is left out.
        QTest::newRow("separators only")
            << QString(64 * 1024, '#') << false << QStringList(most, QString()) << true << false;
        QTest::newRow("separators only, skipping")
            << QString(64 * 1024, '#') << true << QStringList{} << false << false;
        QTest::newRow("the bound, then separators, skipping")
            << letters(most).join('#') + QString(1000, '#') << true << letters(most) << false << false;
        // A non-empty part after the bound counts and brings the warning.
        QTest::newRow("the bound, then one more, skipping")
            << letters(most).join('#') + QString(1000, '#') + "z" << true << letters(most) << true << false;
        // The door cuts a text at the bound, or one unit short of it; what follows its last separator may
        // have gone on, so only the parts before it are whole.
        const QString whole = QString(bound - 8, 'x');
        QTest::newRow("cut at the bound")
            << "满意#" + whole + "xx#不满" << false << QStringList{"满意", whole + "xx"} << false << true;
        QTest::newRow("cut one short of the bound")
            << "满意#" + whole + "x#不满" << false << QStringList{"满意", whole + "x"} << false << true;
        QTest::newRow("two short of the bound, whole")
            << "满意#" + whole + "#不满" << false << QStringList{"满意", whole, "不满"} << false << false;
        QTest::newRow("cut, skipping")
            << "满意##" + whole + "x#不满" << true << QStringList{"满意", whole + "x"} << false << true;
        // A cut text with no separator has no whole part, so the list is empty.
        QTest::newRow("cut without a separator")
            << QString(bound, 'x') << false << QStringList{} << false << true;
        // This text is bound minus 1 long and ends in a separator; the empty part after it is left
        // out with the warning, while skipping drops it with no warning.
        QTest::newRow("cut right after a separator")
            << "满意#" + whole + "xxx#" << false << QStringList{"满意", whole + "xxx"} << false << true;
        QTest::newRow("cut right after a separator, skipping")
            << "满意#" + whole + "xxx#" << true << QStringList{"满意", whole + "xxx"} << false << false;
        // The joined letters and their separator take 2 × most characters, and the z's fill the
        // text up to bound, so it reads as cut; with skipping, only the bound on parts warns.
        QTest::newRow("cut past the bound on parts, skipping")
            << letters(most).join('#') + "#" + QString(bound - 2 * most, 'z') << true << letters(most) << true
            << false;
    }

    void split()
    {
        QFETCH(QString, text);
        QFETCH(bool, skipEmpty);
        QFETCH(QStringList, parts);
        QFETCH(bool, leavesOut);
        QFETCH(bool, leavesCutOut);
        const Qt::SplitBehavior behavior = skipEmpty ? Qt::SkipEmptyParts : Qt::KeepEmptyParts;
        if (leavesOut)
            QTest::ignoreMessage(
                QtWarningMsg,
                QRegularExpression(QStringLiteral("splits into more than %1 parts at \"#\"; the "
                                                  "last [0-9]+ characters are left out")
                                       .arg(TextParts::kMostParts)));
        // The cut warning names the length of the whole text.
        if (leavesCutOut)
            QTest::ignoreMessage(
                QtWarningMsg,
                QRegularExpression(QStringLiteral("a text of %1 characters may have been cut; its "
                                                  "last part of [0-9]+ characters after \"#\" "
                                                  "is left out")
                                       .arg(text.size())));
        // Any other message fails the test.
        QTest::failOnWarning(QRegularExpression(".*"));
        // The text arrives in the table's QString column.
        const QStringList made = TextParts::split(text, QLatin1Char('#'), behavior);
        QCOMPARE(made, parts);
        // Only when nothing is left out must the result equal QString::split.
        if (!leavesOut && !leavesCutOut)
            QCOMPARE(made, text.split(QLatin1Char('#'), behavior));
    }
};

// The .moc include is needed because the Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(TestTextParts)
#include "tst_textparts.moc"
