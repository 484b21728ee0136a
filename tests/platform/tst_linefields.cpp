#include "platform/LineField.h"
#include "platform/MainWindow.h"
#include "platform/Screen.h"
#include "tests/support/FieldCheck.h"
#include "tests/support/ScreenTest.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

// Single-line fields keep all that fills them: Qt's own silent cut at 32767 characters does not apply,
// whether the text comes before the field is shown, typed or pasted; a field with a limit of its own keeps
// that limit. The screen-test harness fails on any field that would cut.
class TestLineFields : public QObject
{
    Q_OBJECT

    enum class Fill { BeforeShown, AfterShown, Made };

private slots:
    void longTextIsKeptWhole_data()
    {
        QTest::addColumn<Fill>("fill");
        QTest::addColumn<int>("ownLimit"); // 0: none
        QTest::addColumn<int>("kept");
        QTest::newRow("set before the screen is shown") << Fill::BeforeShown << 0 << 40000;
        QTest::newRow("set once shown") << Fill::AfterShown << 0 << 40000;
        QTest::newRow("made with the text") << Fill::Made << 0 << 40000;
        QTest::newRow("11 digits, set before shown") << Fill::BeforeShown << 11 << 11;
        QTest::newRow("11 digits, set once shown") << Fill::AfterShown << 11 << 11;
    }
    void longTextIsKeptWhole()
    {
        QFETCH(Fill, fill);
        QFETCH(int, ownLimit);
        QFETCH(int, kept);
        const QString text(40000, QLatin1Char('7'));
        ScreenTest t;
        auto* screen = new Screen;
        // As the screens do: the field made and filled while the screen is built, before it is pushed.
        LineField* field = fill == Fill::Made ? new LineField(text, screen) : new LineField(screen);
        if (ownLimit > 0)
            field->setMaxLength(ownLimit);
        if (fill == Fill::BeforeShown)
            field->setText(text);
        t.push(screen);
        QVERIFY(field->isVisible());
        if (fill == Fill::AfterShown)
            field->setText(text);
        QCOMPARE(field->text().size(), kept);
        // A paste at the end as well.
        field->clear();
        field->insert(text);
        QCOMPARE(field->text().size(), kept);
        // And typing on past it.
        field->end(false);
        QTest::keyClicks(field, QStringLiteral("89"));
        QCOMPARE(field->text().size(), ownLimit > 0 ? ownLimit : kept + 2);
    }

    void theCheckFindsFieldsThatCutOrTypeTabs()
    {
        MainWindow window;
        auto* screen = new Screen(&window);
        auto* own = new LineField(screen);
        own->setObjectName(QStringLiteral("own"));
        auto* limited = new LineField(screen);
        limited->setMaxLength(11);
        auto* plain = new QLineEdit(screen);
        plain->setObjectName(QStringLiteral("plain"));
        auto* text = new QPlainTextEdit(screen);
        text->setObjectName(QStringLiteral("text"));
        auto* readOnly = new QPlainTextEdit(screen);
        readOnly->setReadOnly(true);
        auto* tabbing = new QPlainTextEdit(screen);
        tabbing->setTabChangesFocus(true);
        // Another window's fields (a file dialog's) are not the app's.
        QFileDialog dialog(&window);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        QVERIFY(!dialog.findChildren<QLineEdit*>().isEmpty());

        const QStringList found = FieldCheck::faultyFields(&window);
        QCOMPARE(found.size(), 2);
        QVERIFY2(found.at(0).contains(QStringLiteral("QLineEdit \"plain\"")) ||
                     found.at(1).contains(QStringLiteral("QLineEdit \"plain\"")),
                 qPrintable(found.join('\n')));
        QVERIFY2(found.join('\n').contains(QStringLiteral("QPlainTextEdit \"text\" types a tab")),
                 qPrintable(found.join('\n')));
        delete plain;
        text->setTabChangesFocus(true);
        QVERIFY(FieldCheck::faultyFields(&window).isEmpty());
        Q_UNUSED(own);
        Q_UNUSED(readOnly);
    }

    // The harness fails a test whose screen has a field with Qt's limit, however it was filled.
    void theHarnessFailsOnAFieldThatCuts()
    {
        ScreenTest t;
        auto* screen = new Screen;
        auto* field = new QLineEdit(screen);
        field->setText(QStringLiteral("工程师"));
        QEXPECT_FAIL("", "the harness fails a test whose screen has a line field with Qt's limit", Continue);
        t.push(screen);
        delete field;
    }
};

QTEST_MAIN(TestLineFields)
#include "tst_linefields.moc"
