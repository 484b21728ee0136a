/*
 * Exercises FunctionManager's helpers and its shared instance with Qt Test tables: input
 * validators, status names, address joining, opening links and dialling, label text measurement,
 * date and version helpers. initTestCase turns on test mode for PhoneDialer and UrlOpener once, so
 * openURL and makeCall rows can read the address each would have handed on from lastAddress. init
 * clears the build-setting overrides and both recorded addresses before each run, so a row's
 * address or base never leaks into the next. Each *_data slot fills a table, and the slot of the
 * same name without the suffix runs once per row and reads the columns with QFETCH.
 */
#include "Common/FunctionManager.h"
#include "platform/Alert.h"
#include "platform/BuildSettings.h"
#include "platform/PhoneDialer.h"
#include "platform/TableViewCell.h"
#include "platform/UrlOpener.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

// Private slots run in declaration order, and each *_data slot feeds the slot that follows it.
class TestFunctionManager : public QObject
{
    Q_OBJECT

    static QString base() { return BuildSettings::serverBaseURL(); }

private slots:
    // Runs once before any test function, so test mode is already on when the openURL and makeCall
    // rows read lastAddress.
    void initTestCase()
    {
        PhoneDialer::setTestMode(true);
        UrlOpener::setTestMode(true);
    }

    // Runs before each row, which lets the makeCall and openURL rows expect an empty lastAddress
    // whenever nothing was handed on.
    void init()
    {
        BuildSettings::clearOverrides();
        PhoneDialer::clearLastAddress();
        UrlOpener::clearLastAddress();
    }

    void factsOfTheBuild()
    {
        // The version must be two or three dot-separated numbers, as in "2.3" or "2.3.1"; a suffix
        // or a fourth part fails the match.
        QVERIFY(QRegularExpression("^\\d+\\.\\d+(\\.\\d+)?$")
                    .match(FunctionManager::getApplicationVersion())
                    .hasMatch());
        QVERIFY(!FunctionManager::bundleID().isEmpty());
        // bundleID is the BundleID build setting unchanged.
        QCOMPARE(FunctionManager::bundleID(), BuildSettings::value("BundleID"));
        QVERIFY(!FunctionManager::getDeviceModel().isEmpty());
        // The model text must not be empty and must contain no blanks.
        QVERIFY(!FunctionManager::getDeviceModel().contains(' '));
        // Repeated calls return the same pointer.
        QCOMPARE(FunctionManager::sharedInstance(), FunctionManager::sharedInstance());
    }

    void validatePhone_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        // The boundary is ten characters: nine fails, while ten and eleven pass.
        QTest::newRow("9 digits") << "138001380" << false;
        QTest::newRow("10 digits") << "1380013800" << true;
        QTest::newRow("11 digits") << "13800138000" << true;
        // Ten letters pass as well, so the characters need not be digits.
        QTest::newRow("10 letters") << "abcdefghij" << true;
        QTest::newRow("9 letters") << "abcdefghi" << false;
        // Empty and null text are both refused.
        QTest::newRow("empty") << "" << false;
        QTest::newRow("null") << QString() << false;
    }
    void validatePhone()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        // validatePhone is a member reached through the shared instance, unlike the static
        // validators below.
        QCOMPARE(FunctionManager::sharedInstance()->validatePhone(text), valid);
    }

    void validatePassword_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        // Length must be six to twenty inclusive; rows "5" and "21" sit one outside each end.
        QTest::newRow("5") << "abc12" << false;
        QTest::newRow("6") << "abc123" << true;
        QTest::newRow("20") << "abcdefghij0123456789" << true;
        QTest::newRow("21") << "abcdefghij0123456789X" << false;
        // Only ASCII letters and digits pass: a blank, a symbol, an accented letter and full-width
        // digits each fail.
        QTest::newRow("blank inside") << "abc 123" << false;
        // A trailing line break fails, so the check covers the whole text and not a match that
        // stops before a final newline.
        QTest::newRow("trailing line break") << "abc123\n" << false;
        QTest::newRow("symbol") << "abc123!" << false;
        QTest::newRow("non-ASCII letter") << "abcdeé" << false;
        QTest::newRow("full-width digits") << "abc１２３" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("null") << QString() << false;
    }
    void validatePassword()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(FunctionManager::validatePassword(text), valid);
    }

    void checkIsNum_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        // Empty text, including the text of a fresh QLineEdit, counts as a number, while a null
        // QString does not.
        QTest::newRow("empty") << "" << true;
        QTest::newRow("empty field") << QLineEdit().text() << true;
        QTest::newRow("decimal") << "12.5" << true;
        // Points are not counted, so "1.2.3" still passes.
        QTest::newRow("two points") << "1.2.3" << true;
        // Fifteen characters pass and sixteen fail; a minus sign or a letter fails at any length.
        QTest::newRow("15 digits") << "123456789012345" << true;
        QTest::newRow("16 digits") << "1234567890123456" << false;
        QTest::newRow("minus") << "-5" << false;
        QTest::newRow("letter") << "12a" << false;
        QTest::newRow("null") << QString() << false;
    }
    void checkIsNum()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(FunctionManager::checkIsNum(text), valid);
    }

    void otherValidators_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        // The rule column picks the validator, so the email, nickname and identity-card checks
        // share one table.
        QTest::newRow("email") << "email"
                               << "wang.wu+pm@mail.example.cn" << true;
        // The domain needs a dot, and a top-level part of five letters is refused.
        QTest::newRow("email without domain dot") << "email"
                                                  << "wang@example" << false;
        QTest::newRow("email tld of 5") << "email"
                                        << "a@b.abcde" << false;
        // Four ideographs pass, three and nine fail, and one Latin letter among ideographs fails
        // too.
        QTest::newRow("nickname 4") << "nickname"
                                    << "张三李四" << true;
        QTest::newRow("nickname 3") << "nickname"
                                    << "张三李" << false;
        QTest::newRow("nickname 9") << "nickname"
                                    << "一二三四五六七八九" << false;
        QTest::newRow("nickname latin") << "nickname"
                                        << "张三李x" << false;
        // An identity number has fifteen digits, or eighteen characters whose last may be X in
        // either case; sixteen, seventeen and empty fail.
        QTest::newRow("id 15") << "id"
                               << "110101199001011" << true;
        QTest::newRow("id 18 X") << "id"
                                 << "11010119900101123X" << true;
        QTest::newRow("id 18 x") << "id"
                                 << "11010119900101123x" << true;
        QTest::newRow("id 16") << "id"
                               << "1101011990010112" << false;
        QTest::newRow("id 17") << "id"
                               << "11010119900101123" << false;
        QTest::newRow("id empty") << "id"
                                  << "" << false;
    }
    void otherValidators()
    {
        QFETCH(QString, rule);
        QFETCH(QString, text);
        QFETCH(bool, valid);
        // Any rule other than "email" or "nickname" goes to validateIdentityCard.
        const bool result = rule == "email"      ? FunctionManager::validateEmail(text)
                            : rule == "nickname" ? FunctionManager::validateNickname(text)
                                                 : FunctionManager::validateIdentityCard(text);
        QCOMPARE(result, valid);
    }

    void repairNameByStatus_data()
    {
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("name");
        // Codes one to seven each give a fixed status name; zero and eight, one outside each end,
        // give an empty string.
        QTest::newRow("0") << qint64(0) << "";
        QTest::newRow("1") << qint64(1) << "待处理";
        QTest::newRow("2") << qint64(2) << "指派中";
        QTest::newRow("3") << qint64(3) << "已指派";
        QTest::newRow("4") << qint64(4) << "维修中";
        QTest::newRow("5") << qint64(5) << "已维修";
        QTest::newRow("6") << qint64(6) << "已付款";
        QTest::newRow("7") << qint64(7) << "已完结";
        QTest::newRow("8") << qint64(8) << "";
    }
    void repairNameByStatus()
    {
        QFETCH(qint64, code);
        QFETCH(QString, name);
        QCOMPARE(FunctionManager::repairNameByStatus(code), name);
    }

    void fullPathWithUrl_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected"); // null: refused
        // This base ends in a slash, so each path is joined as plain text after it.
        const QString b = QStringLiteral("http://pm.example:8080/");
        QTest::newRow("relative") << b << "a"
                                  << "http://pm.example:8080/a";
        // A leading slash is kept, giving a double slash that is not collapsed.
        QTest::newRow("leading slash") << b << "/a"
                                       << "http://pm.example:8080//a";
        // An empty path returns the base unchanged.
        QTest::newRow("empty") << b << "" << b;
        QTest::newRow("query kept") << b << "mobile/news.aspx?type=1"
                                    << "http://pm.example:8080/mobile/news.aspx?type=1";
        // A whole address given as the path is appended as text, so the result keeps the base's
        // host.
        QTest::newRow("another address as path") << b << "http://evil.example/x"
                                                 << "http://pm.example:8080/http://evil.example/x";
        // A base without its final slash would let the path take over the authority.
        const QString bare = QStringLiteral("http://pm.example");
        // Against a base with no final slash, a path starting with "@", "." or ":" would change
        // the user info, host or port, and each such path gives a null QString.
        QTest::newRow("user info") << bare << "@evil.example/x" << QString();
        QTest::newRow("longer host") << bare << ".evil.example/x" << QString();
        QTest::newRow("other port") << bare << ":8081/x" << QString();
        // A path starting with a slash joins a bare base normally.
        QTest::newRow("plain path on bare base") << bare << "/x"
                                                 << "http://pm.example/x";
    }
    void fullPathWithUrl()
    {
        QFETCH(QString, base);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        // fullPathWithUrl reads its base from the ServerBaseURL setting, so the override sets each
        // row's base; init clears it again.
        BuildSettings::setOverride("ServerBaseURL", base);
        const QString full = FunctionManager::fullPathWithUrl(path);
        // QString comparison treats null and empty as equal, so only isNull tells a refused path
        // from an empty result.
        QCOMPARE(full.isNull(), expected.isNull());
        QCOMPARE(full, expected);
    }

    void openURL_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        // Only http and https open, matched without regard to case; other schemes, relative text
        // and empty text are refused.
        QTest::newRow("https") << "https://pm.example/page?id=3" << true;
        QTest::newRow("http") << "http://pm.example/download" << true;
        QTest::newRow("upper-case scheme") << "HTTP://pm.example/" << true;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("tel") << "tel:10086" << false;
        QTest::newRow("relative") << "mobile/index.aspx" << false;
        QTest::newRow("empty") << "" << false;
    }
    void openURL()
    {
        QFETCH(QString, address);
        QFETCH(bool, opened);
        QCOMPARE(FunctionManager::openURL(address), opened);
        // A refused address leaves lastAddress empty.
        QCOMPARE(UrlOpener::lastAddress().isEmpty(), !opened);
        if (opened)
            QCOMPARE(UrlOpener::lastAddress(), QUrl(address));
    }

    void makeCall_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("address"); // empty: no call
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("null") << QString() << "";
        // Digits are kept and the spaces between them are dropped.
        QTest::newRow("spaces") << "138 0013 8000"
                                << "tel:13800138000";
        // The leading word and the extension with its digits are dropped, while the hyphen stays.
        QTest::newRow("letters, spaces and an extension") << "Tel: 010-8888 6666 ext 12"
                                                          << "tel:010-88886666";
        QTest::newRow("only letters") << "call me"
                                      << "";
        // Plus and star pass unchanged, and the hash appears as %23 in the fully encoded form.
        QTest::newRow("plus star hash") << "+86*1#"
                                        << "tel:+86*1%23";
        // Nothing after the semicolon reaches the tel address.
        QTest::newRow("no other scheme") << "1;javascript:alert(1)"
                                         << "tel:1";
    }
    void makeCall()
    {
        QFETCH(QString, number);
        QFETCH(QString, address);
        // makeCall returns true exactly when it produced an address to dial.
        QCOMPARE(FunctionManager::makeCall(number), !address.isEmpty());
        QCOMPARE(PhoneDialer::lastAddress().toString(QUrl::FullyEncoded), address);
        // The call waits on its confirmation.
        QCOMPARE(Alert::current() != nullptr, !address.isEmpty());
        // Deleting the open alert leaves Alert::current empty for the next row's check.
        delete Alert::current();
    }

    // getFitSizeWithLabel returns the text's size with one added to each dimension, measured with
    // the label's font and width.
    void fitSizeUsesTheLabelsFontAndWidth()
    {
        QLabel label;
        label.setWordWrap(true);
        label.setFont(QFont(label.font().family(), 15));
        label.resize(200, 20);
        label.setText(QStringLiteral("abc"));
        const QFontMetricsF small(label.font());
        const QSizeF one = FunctionManager::getFitSizeWithLabel(&label);
        // Taking off the added one leaves the unrounded line height, which must lie within one
        // pixel above the font metrics' height.
        const qreal line = one.height() - 1;
        QVERIFY2(line >= small.height() - 0.01 && line <= small.height() + 1,
                 qPrintable(QString::number(line)));
        // With no wrapping needed, the width is the advance of "abc" plus one.
        QVERIFY(qAbs(one.width() - (small.horizontalAdvance("abc") + 1)) < 0.5);

        // The label's font, not a default one.
        label.setFont(QFont(label.font().family(), 30));
        const QSizeF bigger = FunctionManager::getFitSizeWithLabel(&label);
        QVERIFY(bigger.height() - 1 >= QFontMetricsF(label.font()).height() - 0.01);
        // A 30-point font must give a larger size than the 15-point one.
        QVERIFY(bigger.width() > one.width());
        label.setFont(QFont(label.font().family(), 15));

        // Line breaks count, and nothing is rounded.
        label.setText(QStringLiteral("a\nb\nc"));
        // Three lines give exactly three line heights plus one, so no line is rounded on its own.
        QCOMPARE(FunctionManager::getFitSizeWithLabel(&label).height(), 3 * line + 1);

        // Long text wraps within the label's width; Chinese text breaks between ideographs.
        label.setText(QString(40, QChar(0x4E2D)));
        // Forty ideographs are too wide for 200 pixels and wrap, so the width stays within 200
        // plus the added one and the height reaches at least three lines.
        const QSizeF wrapped = FunctionManager::getFitSizeWithLabel(&label);
        QVERIFY(wrapped.width() <= 201);
        QVERIFY(wrapped.height() >= 3 * line + 1);
        // heightForLabel takes the fit height without its added one, adds two and truncates; a fit
        // height of 61.4 gives int(62.4), which is 62.
        QCOMPARE(FunctionManager::heightForLabel(&label), int(wrapped.height() - 1 + 2));

        // A fixed height: the width is found whatever the label's width.
        label.resize(800, 20);
        label.setText(QString(30, QChar(0x4E2D)));
        // Thirty ideographs fit on one line of an 800-pixel label, more than 300 pixels wide.
        const QSizeF oneLine = FunctionManager::getFitSizeWithLabel(&label);
        QVERIFY(oneLine.width() > 300);
        label.resize(50, 20);
        // A second argument of 1 gives the same one-line size even on a 50-pixel label, so the
        // label's width is not used; with 0 the result is taller.
        QCOMPARE(FunctionManager::getFitSizeWithLabel(&label, 1), oneLine);
        QVERIFY(FunctionManager::getFitSizeWithLabel(&label, 0).height() > oneLine.height());

        label.setText(QString());
        // Empty text gives just the added one in each dimension.
        QCOMPARE(FunctionManager::getFitSizeWithLabel(&label), QSizeF(1, 1));
    }

    void heightForStrMatchesTheLabel()
    {
        QLabel label;
        label.setWordWrap(true);
        label.resize(120, 20);
        label.setText(QStringLiteral("物业服务中心今日停水，请各位业主提前做好准备。"));
        // heightForStr given the label's text, font, wrap mode and width matches heightForLabel.
        QCOMPARE(FunctionManager::heightForStr(label.text(), label.font(),
                                               QTextOption::WrapAtWordBoundaryOrAnywhere, 120),
                 FunctionManager::heightForLabel(&label));
        // The notice wraps within 120 pixels, so its height exceeds one line plus the two added.
        QVERIFY(FunctionManager::heightForLabel(&label) > QFontMetricsF(label.font()).height() + 2);
    }

    void cellForChildViewFindsTheEnclosingCell()
    {
        TableViewCell cell;
        // The widget under test sits two levels below the cell's content view.
        auto* inner = new QWidget(cell.contentView());
        auto* button = new QWidget(inner);
        // A widget with no enclosing cell, and the cell itself, both give nullptr.
        QCOMPARE(FunctionManager::cellForChildView(button), &cell);
        QWidget lone;
        QCOMPARE(FunctionManager::cellForChildView(&lone), nullptr);
        QCOMPARE(FunctionManager::cellForChildView(&cell), nullptr);
    }

    void imageWithColor()
    {
        const QImage image = FunctionManager::imageWithColor(QColor(10, 20, 30));
        // The image is 5 by 4, and its far corner pixel shows that the whole area is filled.
        QCOMPARE(image.size(), QSize(5, 4));
        QCOMPARE(image.pixelColor(4, 3), QColor(10, 20, 30));
    }

    void showAlertHasOneOkButton()
    {
        FunctionManager::showAlertWithTitle(QStringLiteral("提示"), QStringLiteral("内容"));
        Alert* alert = Alert::current();
        QVERIFY(alert);
        QCOMPARE(alert->title(), QStringLiteral("提示"));
        QCOMPARE(alert->message(), QStringLiteral("内容"));
        // The alert carries one button; pressing it at index 0 closes it, and QTRY_VERIFY polls
        // until no alert is current.
        QCOMPARE(alert->buttonTitles(), QStringList({"确定"}));
        alert->pressButtonAtIndex(0);
        QTRY_VERIFY(!Alert::current());
    }

    void getWeekFromString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("weekday");
        // Weekdays run from 1 for Sunday to 7 for Saturday; text not in the expected format gives
        // 0.
        QTest::newRow("Sunday") << "2024-06-02 10:00:00" << 1;
        QTest::newRow("Monday") << "2024-06-03 00:00:00" << 2;
        QTest::newRow("Saturday") << "2024-06-08 23:59:59" << 7;
        QTest::newRow("other format") << "2024/06/08" << 0;
    }
    void getWeekFromString()
    {
        QFETCH(QString, text);
        QFETCH(int, weekday);
        QCOMPARE(FunctionManager::getWeekFromString(text), weekday);
    }

    void dateHelpers()
    {
        const QDateTime t(QDate(2024, 1, 6), QTime(13, 4, 5));
        // The hour is kept while minutes and seconds become zero.
        QCOMPARE(FunctionManager::stringFromDate(t), QStringLiteral("2024-01-06 13:00:00"));

        QCOMPARE(FunctionManager::dateFromString("2024-01-06 13:04:05", "yyyy-MM-dd HH:mm:ss"), t);
        // Text that does not match the format gives an invalid QDateTime.
        QVERIFY(!FunctionManager::dateFromString("2024/01/06", "yyyy-MM-dd").isValid());

        // Each part is read back as text without leading zeros, so the month is "1", not "01".
        QVariantMap parts = FunctionManager::getDateArrayWithTime(t);
        QCOMPARE(parts.value("year").toString(), QStringLiteral("2024"));
        QCOMPARE(parts.value("month").toString(), QStringLiteral("1"));
        QCOMPARE(parts.value("day").toString(), QStringLiteral("6"));
        QCOMPARE(parts.value("hour").toString(), QStringLiteral("13"));
        QCOMPARE(parts.value("min").toString(), QStringLiteral("4"));
        QCOMPARE(parts.value("second").toString(), QStringLiteral("5"));
        QCOMPARE(parts.value("weekday").toString(), QStringLiteral("7")); // a Saturday
        QCOMPARE(parts.value("week").toString(), QStringLiteral("1"));
        // The next day is a Sunday: a new week begins.
        parts = FunctionManager::getDateArrayWithTime(t.addDays(1));
        // The Sunday that follows a Saturday of week 1 has weekday 1 and week 2, so a week begins
        // on Sunday.
        QCOMPARE(parts.value("weekday").toString(), QStringLiteral("1"));
        QCOMPARE(parts.value("week").toString(), QStringLiteral("2"));
    }

    void compareVersion_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("other");
        QTest::addColumn<int>("order"); // -1, 0, 1; 9 when the texts do not read
        // Parts compare as integers, so 10 orders after 9 although "1.10" sorts before "1.9" as
        // text.
        QTest::newRow("numbers, not text: 1.10 after 1.9") << "1.10"
                                                           << "1.9" << 1;
        QTest::newRow("1.9 before 1.10") << "1.9"
                                         << "1.10" << -1;
        QTest::newRow("equal") << "2.3.1"
                               << "2.3.1" << 0;
        // Missing trailing parts count as zero, and leading zeros are ignored.
        QTest::newRow("missing parts are 0") << "1.2"
                                             << "1.2.0" << 0;
        QTest::newRow("a longer one can be newer") << "1.2"
                                                   << "1.2.1" << -1;
        QTest::newRow("leading zeros") << "1.02"
                                       << "1.2" << 0;
        QTest::newRow("first part decides") << "2.0"
                                            << "1.99.99" << 1;
        // Blanks around the text are trimmed before reading.
        QTest::newRow("surrounding spaces") << " 1.3 "
                                            << "1.3" << 0;
        // A part that is not plain digits, an empty or null text, an empty part, a suffix, a minus
        // sign or a number too large to hold each give no result.
        QTest::newRow("junk letters") << "1.a"
                                      << "1.0" << 9;
        QTest::newRow("junk other") << "1.0"
                                    << "v1.1" << 9;
        QTest::newRow("empty") << ""
                               << "1.0" << 9;
        QTest::newRow("null") << "1.0" << QString() << 9;
        QTest::newRow("double point") << "1..2"
                                      << "1.2" << 9;
        QTest::newRow("trailing point") << "1.2."
                                        << "1.2" << 9;
        QTest::newRow("suffix") << "1.2-beta"
                                << "1.1" << 9;
        QTest::newRow("negative") << "1.-2"
                                  << "1.0" << 9;
        QTest::newRow("too large a number") << "1.99999999999999999999999"
                                            << "1.0" << 9;
    }
    void compareVersion()
    {
        QFETCH(QString, version);
        QFETCH(QString, other);
        QFETCH(int, order);
        const std::optional<int> result = FunctionManager::compareVersion(version, other);
        // An unreadable pair makes neither version older than the other, in either order.
        if (order == 9) {
            QVERIFY(!result);
            QVERIFY(!FunctionManager::isOlderVersion(version, other));
            QVERIFY(!FunctionManager::isOlderVersion(other, version));
            return;
        }
        QVERIFY(result);
        QCOMPARE(*result, order);
        // Swapping the arguments negates the result.
        QCOMPARE(*FunctionManager::compareVersion(other, version), -order);
        // The offer comes exactly when the latest orders after the installed one.
        QCOMPARE(FunctionManager::isOlderVersion(version, other), order < 0);
    }
};

// QTEST_MAIN builds the application and runs the slots; the .moc include is needed because the
// Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(TestFunctionManager)
#include "tst_functionmanager.moc"
