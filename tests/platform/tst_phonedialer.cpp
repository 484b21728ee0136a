/*
 * Tests PhoneDialer, which reduces a number to what can be dialled and asks before calling. The
 * number is cut at its first extension mark; digits, hyphens, plus, star and hash are kept, while
 * spaces and any letters before the number are dropped. When nothing remains, dial returns false
 * and shows an error message instead of a confirmation. Confirming hands the desktop a tel:
 * address, which test mode records for handedAddress. When the desktop refuses calls, a second
 * alert gives the user the number.
 */
#include "platform/Alert.h"
#include "platform/PhoneDialer.h"
#include "platform/ProgressHud.h"
#include "tests/support/ScreenTest.h"

#include <QPushButton>
#include <QtTest>

// Calls as the platform offers them: which number is dialled, the call confirmation, and what the user is
// told when nothing on the desktop takes phone calls.
class TestPhoneDialer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Test mode stays on for every test.
        PhoneDialer::setTestMode(true);
        // The one-minute message duration keeps the error message up long enough for the checks to
        // read its state and text.
        ProgressHud::setMessageDuration(60000);
    }

    void init()
    {
        // Each test starts with no recorded address and with a desktop that takes calls.
        PhoneDialer::clearLastAddress();
        PhoneDialer::setTestCallsTaken(true);
    }

    void cleanup()
    {
        // Deleting until no alert is current also clears alerts stacked under the first.
        while (Alert* a = Alert::current())
            delete a;
        ProgressHud::dismiss();
    }

    void dialsTheNumberUpToItsExtension_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("dialled"); // empty: nothing dialable, a message instead
        QTest::newRow("plain") << "13800000001"
                               << "13800000001";
        QTest::newRow(";ext=") << "13800000001;ext=9"
                               << "13800000001";
        QTest::newRow("转") << "010-8888 转 8"
                            << "010-8888";
        QTest::newRow("comma pause") << "010-8888,8"
                                     << "010-8888";
        QTest::newRow("full-width comma") << "010-8888，8"
                                          << "010-8888";
        QTest::newRow("p") << "010-8888p8"
                           << "010-8888";
        QTest::newRow("w") << "010-8888W8"
                           << "010-8888";
        QTest::newRow("x") << "010-8888 x 8"
                           << "010-8888";
        // "ext" after the digits ends the number, and the space inside it is dropped: "010-8888
        // 6666" becomes "010-88886666".
        QTest::newRow("ext") << "Tel: 010-8888 6666 ext 12"
                             << "010-88886666";
        // Letters before the first digit are skipped, not read as an extension mark.
        QTest::newRow("letters before the number are no extension") << "phone: 138 0013 8000"
                                                                    << "13800138000";
        QTest::newRow("plus star hash") << "+86*1#"
                                        << "+86*1#";
        // The semicolon ends the number, so none of the trailing text reaches the address.
        QTest::newRow("another scheme") << "1;javascript:alert(1)"
                                        << "1";
        // An extension mark before any digit leaves nothing to dial.
        QTest::newRow("only an extension") << ";ext=9"
                                           << "";
        QTest::newRow("转 before any number") << "转 8"
                                              << "";
        QTest::newRow("only letters") << "找前台"
                                      << "";
        QTest::newRow("empty") << ""
                               << "";
    }

    void dialsTheNumberUpToItsExtension()
    {
        QFETCH(QString, number);
        QFETCH(QString, dialled);
        QCOMPARE(PhoneDialer::filteredNumber(number), dialled);
        // dial returns true exactly when a confirmation is shown, that is, when the filtered
        // number is non-empty.
        QCOMPARE(PhoneDialer::dial(number), !dialled.isEmpty());
        if (dialled.isEmpty()) {
            // Nothing to call: the user is told, no confirmation, no address.
            QCOMPARE(Alert::current(), nullptr);
            QCOMPARE(ProgressHud::state(), ProgressHud::State::Error);
            QCOMPARE(ProgressHud::text(), QString("号码有误，无法拨打"));
            QVERIFY(PhoneDialer::lastAddress().isEmpty());
            return;
        }
        Alert* confirm = Alert::current();
        QVERIFY(confirm);
        QCOMPARE(confirm->message(), "拨打 " + dialled + "？");
        QVERIFY(confirm->pressButton("拨打"));
        QUrl expected;
        expected.setScheme("tel");
        expected.setPath(dialled);
        QCOMPARE(PhoneDialer::handedAddress(), expected);
        // The second check confirms that the path reads back as exactly the dialled string, plus,
        // star and hash included.
        QCOMPARE(PhoneDialer::handedAddress().path(), dialled);
    }

    void theConfirmationAsksFirst()
    {
        ScreenTest t;
        QVERIFY(PhoneDialer::dial("13800000001;ext=9"));
        Alert* confirm = t.waitForAlert();
        QVERIFY(confirm);
        QCOMPARE(confirm->message(), QString("拨打 13800000001？"));
        QCOMPARE(confirm->buttonTitles(), (QStringList{"取消", "拨打"}));
        // Index 0 is the cancel button, the first of the two titles.
        QCOMPARE(confirm->cancelButtonIndex(), 0);
        QVERIFY(confirm->buttonAtIndex(1)->isVisible());
        t.shot("platform_call_confirmation");
        // Nothing is handed on before the user answers.
        QVERIFY(PhoneDialer::handedAddress().isEmpty());

        // Cancelled: no call.
        QTest::mouseClick(confirm->buttonAtIndex(0), Qt::LeftButton);
        // QTRY_COMPARE retries until the alert has gone rather than requiring it at once after the
        // click.
        QTRY_COMPARE(Alert::current(), nullptr);
        QVERIFY(PhoneDialer::handedAddress().isEmpty());

        // Confirmed: the address goes to the desktop, which takes it; nothing more is said.
        QVERIFY(PhoneDialer::dial("13800000001;ext=9"));
        confirm = t.waitForAlert();
        QVERIFY(confirm);
        QTest::mouseClick(confirm->buttonAtIndex(1), Qt::LeftButton);
        // The extension is cut before the address is handed on.
        QTRY_COMPARE(PhoneDialer::handedAddress(), QUrl("tel:13800000001"));
        QCOMPARE(Alert::current(), nullptr);
    }

    void withoutADiallerTheNumberIsGiven()
    {
        // Here the desktop refuses calls; the address is still handed on, and the refusal is told
        // afterwards.
        PhoneDialer::setTestCallsTaken(false);
        ScreenTest t;
        QVERIFY(PhoneDialer::dial("010-8888 转 8"));
        QVERIFY(t.pressAlertButton("拨打"));
        // "转" ends the number, so only "010-8888" is handed on and repeated in the message.
        QCOMPARE(PhoneDialer::handedAddress(), QUrl("tel:010-8888"));
        Alert* told = t.waitForAlert();
        QVERIFY(told);
        QCOMPARE(told->message(), QString("本机无法拨打电话，请拨打 010-8888"));
        QCOMPARE(told->buttonTitles(), QStringList{"确定"});
        t.shot("platform_call_no_dialler");
        QVERIFY(t.pressAlertButton("确定"));
        QCOMPARE(Alert::current(), nullptr);
    }
};

QTEST_MAIN(TestPhoneDialer)
#include "tst_phonedialer.moc"
