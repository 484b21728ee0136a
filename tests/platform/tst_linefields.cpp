#include "platform/MainWindow.h"
#include "platform/Screen.h"
#include "tests/support/ScreenTest.h"

#include <QLineEdit>
#include <QtTest>

// Single-line fields keep all that is typed or pasted: Qt's own silent cut at 32767 characters does not
// apply; a field with a limit of its own keeps that limit.
class TestLineFields : public QObject
{
    Q_OBJECT

private slots:
    void longTextIsKeptWhole_data()
    {
        QTest::addColumn<int>("ownLimit"); // 0: none
        QTest::addColumn<int>("kept");
        QTest::newRow("no limit of its own") << 0 << 40000;
        QTest::newRow("11 digits") << 11 << 11;
    }
    void longTextIsKeptWhole()
    {
        QFETCH(int, ownLimit);
        QFETCH(int, kept);
        ScreenTest t;
        auto* screen = new Screen;
        t.push(screen);
        auto* field = new QLineEdit(screen);
        if (ownLimit > 0)
            field->setMaxLength(ownLimit);
        field->show();
        const QString text(40000, QLatin1Char('7'));
        field->setText(text);
        QCOMPARE(field->text().size(), kept);
        // A paste at the end as well.
        field->clear();
        field->insert(text);
        QCOMPARE(field->text().size(), kept);
    }
};

QTEST_MAIN(TestLineFields)
#include "tst_linefields.moc"
