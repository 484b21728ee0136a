#include "Common/TextParts.h"

#include <QtTest>

// A split of an outside text: as QString::split up to the bound on parts, the rest left out with a log line.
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
        const qsizetype most = TextParts::kMostParts;
        const auto letters = [](qsizetype count) {
            QStringList list;
            for (qsizetype i = 0; i < count; ++i)
                list << QString(QChar(char16_t(u'a' + i % 26)));
            return list;
        };
        QTest::newRow("options") << "满意#一般#不满意" << false << QStringList{"满意", "一般", "不满意"}
                                 << false;
        QTest::newRow("empty text") << "" << false << QStringList{""} << false;
        QTest::newRow("empty text, skipping") << "" << true << QStringList{} << false;
        QTest::newRow("empty parts kept") << "#a##" << false << QStringList{"", "a", "", ""} << false;
        QTest::newRow("empty parts skipped") << "#a##b#" << true << QStringList{"a", "b"} << false;
        QTest::newRow("as many parts as the bound")
            << letters(most).join('#') << false << letters(most) << false;
        QTest::newRow("one part more") << letters(most + 1).join('#') << false << letters(most) << true;
        QTest::newRow("separators only")
            << QString(64 * 1024, '#') << false << QStringList(most, QString()) << true;
        QTest::newRow("separators only, skipping")
            << QString(64 * 1024, '#') << true << QStringList{} << false;
        QTest::newRow("the bound, then separators, skipping")
            << letters(most).join('#') + QString(1000, '#') << true << letters(most) << false;
        QTest::newRow("the bound, then one more, skipping")
            << letters(most).join('#') + QString(1000, '#') + "z" << true << letters(most) << true;
    }

    void split()
    {
        QFETCH(QString, text);
        QFETCH(bool, skipEmpty);
        QFETCH(QStringList, parts);
        QFETCH(bool, leavesOut);
        const Qt::SplitBehavior behavior = skipEmpty ? Qt::SkipEmptyParts : Qt::KeepEmptyParts;
        if (leavesOut)
            QTest::ignoreMessage(
                QtWarningMsg,
                QRegularExpression(QStringLiteral("splits into more than %1 parts at \"#\"; the "
                                                  "last [0-9]+ characters are left out")
                                       .arg(TextParts::kMostParts)));
        // Any other message fails the test.
        QTest::failOnWarning(QRegularExpression(".*"));
        const QStringList made = TextParts::split(text, QLatin1Char('#'), behavior);
        QCOMPARE(made, parts);
        if (!leavesOut)
            QCOMPARE(made, text.split(QLatin1Char('#'), behavior));
    }
};

QTEST_MAIN(TestTextParts)
#include "tst_textparts.moc"
