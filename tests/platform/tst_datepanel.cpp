#include "platform/DatePanel.h"

#include <QDateTimeEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// The slide-up date panel: its frame in and out of view, the picker's format by mode, the minimum and
// "确定".
class TestDatePanel : public QObject
{
    Q_OBJECT

    const QDateTime m_now = QDateTime(QDate(2026, 12, 14), QTime(13, 5, 42));

private slots:
    void initTestCase()
    {
        DatePanel::setAnimationDuration(0);
        DatePanel::setClock([this] { return m_now; });
    }
    void cleanupTestCase() { DatePanel::setClock({}); }

    void slidesUpAndAway()
    {
        QWidget host;
        host.resize(320, 504);
        host.show();
        auto* panel = new DatePanel(DatePanel::Mode::DateTime, &host);
        QVERIFY(!panel->isVisible());
        QCOMPARE(panel->geometry(), QRect(0, 504, 320, 256));
        QCOMPARE(panel->okButton()->geometry(), QRect(260, 0, 60, 40));
        QCOMPARE(panel->okButton()->text(), QString("确定"));
        QCOMPARE(panel->picker()->geometry(), QRect(0, 40, 320, 216));
        QCOMPARE(panel->dateTime(), m_now);

        panel->showPanel();
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->geometry(), QRect(0, 248, 320, 256));

        QSignalSpy confirmed(panel, &DatePanel::confirmed);
        QTest::mouseClick(panel->okButton(), Qt::LeftButton);
        QCOMPARE(confirmed.size(), 1);
        QCOMPARE(confirmed.at(0).at(0).toDateTime(), m_now);
        QCOMPARE(panel->y(), 504);
        QVERIFY(!panel->isVisible());
        QVERIFY(!panel->isShown());
    }

    void textsByMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("text");
        QTest::newRow("date") << int(DatePanel::Mode::Date) << "2026-12-14";
        QTest::newRow("date and time") << int(DatePanel::Mode::DateTime) << "2026-12-14 13:05";
        QTest::newRow("month") << int(DatePanel::Mode::Month) << "2026-12";
    }

    void textsByMode()
    {
        QFETCH(int, mode);
        QFETCH(QString, text);
        QWidget host;
        host.resize(320, 504);
        DatePanel panel(DatePanel::Mode(mode), &host);
        QCOMPARE(panel.text(), text);
    }

    void neverBeforeTheMinimum()
    {
        QWidget host;
        host.resize(320, 504);
        DatePanel panel(DatePanel::Mode::DateTime, &host);
        panel.setMinimumDateTime(m_now);
        QSignalSpy changed(&panel, &DatePanel::changed);
        panel.setDateTime(m_now.addDays(-1));
        QCOMPARE(panel.dateTime(), m_now);
        panel.setDateTime(m_now.addDays(2));
        QCOMPARE(panel.text(), QString("2026-12-16 13:05"));
        QVERIFY(!changed.isEmpty());
        QCOMPARE(changed.last().at(0).toDateTime(), m_now.addDays(2));
    }
};

QTEST_MAIN(TestDatePanel)
#include "tst_datepanel.moc"
