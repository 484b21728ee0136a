/*
 * Qt Test suite for the screen-test harness and the checks it runs on every screen. Most slots
 * build a `ScreenTest`, which shows a phone-sized main window with one root screen, and then push
 * screens, press alert buttons, point the app at a `FixtureServer` or take screenshots through it.
 * The other slots feed bare widgets or table rows to the detectors the harness uses: style sheets
 * set widget by widget, text in a foreign font family, failing Qt warnings, labels reading outside
 * text as markup, and masked widgets. Data-driven slots pair a `_data` table with the slot of the
 * same name, which fetches one row at a time.
 */
#include "platform/Alert.h"
#include "platform/BuildSettings.h"
#include "platform/Label.h"
#include "platform/MainScreen.h"
#include "platform/MainWindow.h"
#include "platform/NavigationController.h"
#include "platform/Palette.h"
#include "platform/Screen.h"
#include "platform/TableViewCell.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/FontCheck.h"
#include "tests/support/MaskCheck.h"
#include "tests/support/PlainTextCheck.h"
#include "tests/support/QtWarningGuard.h"
#include "tests/support/ScreenTest.h"
#include "tests/support/Screenshot.h"
#include "tests/support/StyleSheetCheck.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

// The screen-test harness itself: what other screen tests lean on.
class TestScreenTest : public QObject
{
    Q_OBJECT

private slots:
    // Whatever other fonts the machine has, the tests draw with those of the packages `./run setup`
    // installs: a font with a glyph the app's lack (the bidi isolates, say) would otherwise stand in for it
    // with metrics of its own, and every pixel comparison would depend on the machine.
    void drawsWithTheSuitesFontsOnly()
    {
        // `QFontDatabase::families()` lists every family the process can draw with, so the app's
        // own family must be among them.
        const QStringList families = QFontDatabase::families();
        QVERIFY(families.contains(QString::fromLatin1(MainScreen::fontFamily)));
        // Besides the generic names Qt lists for whatever they resolve to.
        static const QRegularExpression ours(
            QStringLiteral("^(WenQuanYi Micro Hei( Mono)?|Noto (Sans|Serif|Sans Mono) CJK "
                           "(JP|KR|SC|TC|HK)|Sans Serif|Serif|Monospace)$"));
        // Collects every family outside the allowed pattern, so one failure names all of them at
        // once.
        QStringList others;
        for (const QString& family : families) {
            if (!ours.match(family).hasMatch())
                others << family;
        }
        // The joined names become the failure message, e.g. "DejaVu Sans, Liberation Serif".
        QVERIFY2(others.isEmpty(), qPrintable(others.join(QStringLiteral(", "))));
    }

    void pushesOnAShownPhoneSizedWindow()
    {
        // Constructing a `ScreenTest` is enough to get a shown 320x568 key window whose navigation
        // controller already holds one screen, the root.
        ScreenTest t;
        QVERIFY(t.window()->isVisible());
        QCOMPARE(t.window()->size(), QSize(320, 568));
        QCOMPARE(MainWindow::keyWindow(), t.window());
        QCOMPARE(t.nav()->count(), 1);

        auto* screen = new Screen;
        screen->setTitle("第二页");
        auto* label = new Label("内容", screen);
        label->move(20, 20);
        // `push` puts the new screen on top of the navigation stack and shows it, so it becomes
        // the top controller and is no longer the root.
        t.push(screen);
        QCOMPARE(t.nav()->topViewController(), screen);
        QVERIFY(screen->isVisible());
        QVERIFY(t.root() != screen);

        // `shot` returns the path of the image it saved. The image is in device pixels: the
        // logical 320x568 times the window's ratio, e.g. 640x1136 at ratio 2.
        const QString path = t.shot("platform_screentest_pushed");
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(QImage(path).size(), QSize(320, 568) * t.window()->devicePixelRatio());
    }

    void pressesTheAlertButtonByTitle()
    {
        ScreenTest t;
        int chosen = -1;
        // The callback gets 0 for the cancel title and 1, 2 … for the other titles in order, so
        // "再说", the second of the others, reports 2.
        Alert::showAlert("标题", "内容", "取消", {"确定", "再说"}, [&](int index) { chosen = index; });
        // `pressAlertButton` finds a button of the current alert by its title, presses it and
        // returns true. The press dismisses the alert, so `Alert::current()` is null afterwards.
        QVERIFY(t.pressAlertButton("再说"));
        QCOMPARE(chosen, 2);
        QCOMPARE(Alert::current(), nullptr);

        Alert::showAlert("标题", "内容", "取消", {"确定"}, [&](int index) { chosen = index; });
        // An unknown title returns false and leaves the alert up, so the following press of the
        // cancel button can still reach it.
        QVERIFY(!t.pressAlertButton("没有的按钮"));
        QVERIFY(Alert::current());
        QVERIFY(t.pressAlertButton("取消"));
        QCOMPARE(chosen, 0);
        // Nothing shown: false after the (short) wait.
        QVERIFY(!t.pressAlertButton("确定", 20));
    }

    void pointsTheAppAtTheFixtureServer()
    {
        // Kept so the last check can show that the URL returns to its earlier value once the
        // harness is gone.
        const QString before = BuildSettings::serverBaseURL();
        FixtureServer server;
        // The fixture server answers this path with the given JSON body.
        server.setJsonReply("services/GetUser.ashx", {{"isSuccess", 1}});
        QNetworkAccessManager manager;
        {
            ScreenTest t;
            // `useServer` points both build URLs at the fixture server. The mall URL is the
            // server's base URL with "mall/" appended.
            t.useServer(server);
            QCOMPARE(BuildSettings::serverBaseURL(), server.baseUrl());
            QCOMPARE(BuildSettings::mallBaseURL(), server.baseUrl() + "mall/");
            QNetworkRequest request(QUrl(BuildSettings::serverBaseURL() + "services/GetUser.ashx"));
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
            // The reply is owned here and deleted at the end of the scope, after the wait below
            // has seen it finish.
            std::unique_ptr<QNetworkReply> reply(manager.post(request, QByteArray(R"({"UserID":"7"})")));
            // `awaitRequest` waits until the server has received a request to that path and
            // returns it, with its JSON body parsed into `json`.
            const FixtureRequest r = ScreenTest::awaitRequest(server, "services/GetUser.ashx");
            QCOMPARE(r.json.value("UserID").toString(), QString("7"));
            // Nothing is sent to this path, so after the short wait the call returns an empty
            // request whose method is null.
            QVERIFY(ScreenTest::awaitRequest(server, "services/Other.ashx", 1, 20).method.isNull());
            // Waits for the post to finish before the scope closes and the harness goes away.
            QTRY_VERIFY(reply->isFinished());
        }
        QCOMPARE(BuildSettings::serverBaseURL(), before);
    }

    // Every screenshot fails its test when widgets made in numbers carry a style sheet each.
    void findsWidgetsStyledOneByOne_data()
    {
        // Each row gives the widget layout to build and whether the detector is expected to report
        // it.
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("flagged");
        QTest::newRow("label of a list row with its own sheet") << "rowSheet" << true;
        QTest::newRow("label of a list row coloured by its palette") << "rowPalette" << false;
        QTest::newRow("five photo buttons with a sheet each") << "buttonSheets" << true;
        QTest::newRow("five photo buttons under one sheet of their holder") << "holderSheet" << false;
        // Two buttons with a sheet each are not reported while five are, so only several widgets
        // styled one by one count.
        QTest::newRow("a form's two fields with a sheet each") << "fewSheets" << false;
    }

    void findsWidgetsStyledOneByOne()
    {
        QFETCH(QString, layout);
        QFETCH(bool, flagged);
        QWidget root;
        // Each layout has one list-row label. Only "rowSheet" gives it a sheet of its own; every
        // other layout colours it through `Palette` instead.
        auto* cell = new TableViewCell(TableViewCell::Style::Default, "row", &root);
        if (layout == "rowSheet")
            cell->textLabel()->setStyleSheet("color: rgb(1, 2, 3);");
        else
            Palette::setTextColor(cell->textLabel(), Palette::kText);
        auto* holder = new QWidget(&root);
        // "fewSheets" makes two buttons and every other layout makes five.
        const int buttons = layout == "fewSheets" ? 2 : 5;
        for (int i = 0; i < buttons; ++i) {
            auto* button = new QPushButton(holder);
            if (layout == "buttonSheets" || layout == "fewSheets")
                button->setStyleSheet("QPushButton { border: none; }");
        }
        if (layout == "holderSheet")
            holder->setStyleSheet("QPushButton { border: none; }");
        // `widgetsStyledOneByOne` lists what it found under `root`, so a non-empty list means the
        // layout was flagged.
        QCOMPARE(!widgetsStyledOneByOne(&root).isEmpty(), flagged);
    }

    // Every widget, dialog and menu draws in the app's family, whatever its parent; the font check finds a
    // widget that does not.
    void fontCheckFindsTextOutsideTheAppsFamily()
    {
        ScreenTest t;
        const QString family = QString::fromLatin1(MainScreen::fontFamily);
        // `QFontInfo` reports the family actually resolved, not just the one requested, so a
        // substitute font would show up here.
        QCOMPARE(QFontInfo(QApplication::font()).family(), family);
        // A parentless menu and label inherit nothing from the window, so these checks show that
        // the family is set for the whole application.
        QMenu menu;
        QCOMPARE(QFontInfo(menu.font()).family(), family);
        QLabel parentless(QStringLiteral("ABC 123"));
        QCOMPARE(QFontInfo(parentless.font()).family(), family);
        auto* screen = new Screen;
        auto* label = new Label(QStringLiteral("ABC 123"), screen);
        // A sheet that sets a colour and a size but no family must not change the family.
        label->setStyleSheet(QStringLiteral("color: red; font-size: 14px;"));
        t.push(screen);
        QCOMPARE(QFontInfo(label->font()).family(), family);
        QVERIFY(FontCheck::widgetsInOtherFamilies().isEmpty());

        // An explicit other family makes exactly one offender. The report names the class and the
        // object name, hence `setObjectName`.
        auto* other = new Label(QStringLiteral("Latin"), screen);
        other->setObjectName(QStringLiteral("latin"));
        other->setFont(QFont(QStringLiteral("DejaVu Sans")));
        other->show();
        const QStringList found = FontCheck::widgetsInOtherFamilies();
        QCOMPARE(found.size(), 1);
        QVERIFY2(found.first().contains(QStringLiteral("Label \"latin\"")), qPrintable(found.first()));
        // A hidden one is not seen.
        other->hide();
        QVERIFY(FontCheck::widgetsInOtherFamilies().isEmpty());
        // Deleted so the foreign-font label does not stay in the pushed screen.
        delete other;
    }

    // Qt's own texts are Chinese, as in the album's file dialog.
    void qtsOwnTextsAreChinese()
    {
        ScreenTest t;
        // Qt's own translations must be loaded once a `ScreenTest` exists, both for dialog texts
        // and for theme buttons.
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("查找范围："));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
        QTemporaryDir folder;
        QFileDialog dialog(t.window(), QString(), folder.path());
        // The non-native dialog is built from Qt widgets, which `findChildren` can read and the
        // font check and screenshot can see.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.resize(320, 480);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QStringList texts;
        // All label texts are collected so that a failure message shows what the dialog actually
        // said.
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            texts << label->text();
        QVERIFY2(texts.contains(QStringLiteral("查找范围：")), qPrintable(texts.join(QLatin1Char('|'))));
        QVERIFY(FontCheck::widgetsInOtherFamilies().isEmpty());
        // A non-empty path means the dialog's screenshot was saved.
        QVERIFY(!saveScreenshot(&dialog, QStringLiteral("platform_filedialog_chinese")).isEmpty());
    }

    void warningsThatFailATest_data()
    {
        // Each row gives a message type, a logging category, the text, and whether the guard
        // treats that message as failing the test.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("fails");
        // Stored as `int` because the column is typed `int`; the test converts it back to
        // `QtMsgType`.
        const int warning = QtWarningMsg;
        QTest::newRow("two painters")
            << warning << "default"
            << "QPainter::begin: A paint device can only be painted by one painter at a time." << true;
        QTest::newRow("painter not active") << warning << "default"
                                            << "Painter not active" << true;
        QTest::newRow("pen of an inactive painter") << warning << "default"
                                                    << "QPainter::setPen: Painter not active" << true;
        QTest::newRow("recursive repaint") << warning << "default"
                                           << "QWidget::repaint: Recursive repaint detected" << true;
        QTest::newRow("layout misuse")
            << warning << "default"
            << "QLayout: Attempting to add QLayout \"\" to QWidget \"\", which already has a layout" << true;
        // Any message in this category fails, whatever its text.
        QTest::newRow("widget category") << warning << "qt.widgets.painting"
                                         << "anything" << true;
        QTest::newRow("critical") << int(QtCriticalMsg) << "default"
                                  << "QPixmap::scaled: Pixmap is a null pixmap" << true;
        // The same painter text at info level passes, so the level counts as well as the text.
        QTest::newRow("only information") << int(QtInfoMsg) << "default"
                                          << "QPainter::begin: twice" << false;
        // Warnings from the platform plugin, from the app's own category and unrelated
        // default-category warnings do not fail a test.
        QTest::newRow("platform plugin") << warning << "qt.qpa.xcb"
                                         << "could not connect" << false;
        QTest::newRow("our own") << warning << "kestrune.net"
                                 << "request timed out" << false;
        QTest::newRow("paths") << warning << "default"
                               << "QStandardPaths: XDG_RUNTIME_DIR not set" << false;
    }

    void warningsThatFailATest()
    {
        QFETCH(int, type);
        QFETCH(QString, category);
        QFETCH(QString, message);
        QFETCH(bool, fails);
        // The guard takes the category as a C string, so the Latin-1 bytes are kept alive in `cat`
        // for the call.
        const QByteArray cat = category.toLatin1();
        QCOMPARE(QtWarningGuard::isPaintingWidgetOrLayoutWarning(QtMsgType(type), cat.constData(), message),
                 fails);
    }

    // What the harness takes for outside text read as markup, label by label.
    void findsLabelsReadingMarkup_data()
    {
        // Each row names how the label gets its text and whether the check should report exactly
        // one fault.
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("fault");
        QTest::newRow("app label") << "label" << false;
        QTest::newRow("Qt's own label guessing the format") << "qlabel" << true;
        QTest::newRow("app label made rich") << "rich" << true;
        QTest::newRow("app markup") << "markup" << false;
        QTest::newRow("outside text set over the app markup") << "overwritten" << true;
        QTest::newRow("plain tooltip") << "plaintip" << false;
        QTest::newRow("tooltip of markup") << "tip" << true;
        QTest::newRow("tooltip of plain words") << "wordstip" << false;
    }
    void findsLabelsReadingMarkup()
    {
        QFETCH(QString, how);
        QFETCH(bool, fault);
        // An image tag stands for outside data: any label that reads it as rich text would treat
        // it as markup.
        const QString outside = QStringLiteral("<img src='/dev/zero'>");
        QWidget window;
        // `PlainTextCheck` watches the widgets under `window`, and `check()` returns the faults it
        // found.
        PlainTextCheck check(&window);
        // Only the "qlabel" row makes a plain `QLabel`, which guesses the text format. Every other
        // row makes the app's `Label`, so the `static_cast` below is valid.
        QLabel* label = how == "qlabel" ? new QLabel(&window) : new Label(&window);
        label->setText(outside);
        if (how == "rich")
            label->setTextFormat(Qt::RichText);
        // `setMarkup` takes a template plus outside arguments, so the bold tag is markup while the
        // argument stays text.
        if (how == "markup" || how == "overwritten")
            static_cast<Label*>(label)->setMarkup({QStringLiteral("<b>%1</b>"), {outside}});
        // Setting raw text afterwards replaces the markup, and the label then reads outside text
        // again.
        if (how == "overwritten")
            label->setText(outside);
        // `setPlainToolTip` passes. A raw tooltip holding a tag is reported, but "a < b" is not
        // taken for markup.
        if (how == "plaintip")
            setPlainToolTip(label, outside);
        if (how == "tip")
            label->setToolTip(outside);
        if (how == "wordstip")
            label->setToolTip(QStringLiteral("a < b"));
        QCOMPARE(check.check().size(), fault ? 1 : 0);
    }

    // A label seen only while shown, gone before the next check, still fails the test.
    void failsTheTestOnALabelReadingMarkup()
    {
        ScreenTest t;
        auto* screen = new Screen;
        t.push(screen);
        // A plain `QLabel` guesses rich text, so this label reads markup.
        auto* label = new QLabel(QStringLiteral("<b>名字</b>"), screen);
        label->show();
        QTRY_VERIFY(label->isVisible());
        QCoreApplication::processEvents();
        // Deleted before `shot`: the harness must already have recorded the label while it was
        // shown.
        delete label;
        // With `Continue`, the failure that `shot` raises counts as expected, so the slot passes
        // only if the harness fails it.
        QEXPECT_FAIL("", "the harness fails a test whose screen showed a label reading markup", Continue);
        t.shot(QStringLiteral("platform_screentest_markup"));
    }

    // A masked widget (a stepped edge) fails the test whose screen shows it; a hidden one is not seen.
    void failsTheTestOnAMaskedWidget()
    {
        ScreenTest t;
        auto* screen = new Screen;
        t.push(screen);
        auto* round = new QWidget(screen);
        round->setObjectName(QStringLiteral("round"));
        round->setGeometry(10, 10, 40, 40);
        // An elliptical mask on a 40x40 widget, which leaves a stepped edge.
        round->setMask(QRegion(0, 0, 40, 40, QRegion::Ellipse));
        // Added after the screen was shown, the widget stays hidden until `show()`, and hidden
        // widgets are not reported.
        QVERIFY(MaskCheck::maskedWidgets(t.window()).isEmpty());
        round->show();
        const QStringList found = MaskCheck::maskedWidgets(t.window());
        QCOMPARE(found.size(), 1);
        QVERIFY2(found.first().contains(QStringLiteral("QWidget \"round\"")), qPrintable(found.first()));
        QEXPECT_FAIL("", "the harness fails a test whose screen shows a masked widget", Continue);
        t.shot(QStringLiteral("platform_screentest_masked"));
        // Deleted after the shot so the masked widget does not outlive the check.
        delete round;
    }

    // The app's markup keeps outside texts as text: escaped in one pass, spaces and breaks as typed.
    void markupEscapesOutsideTexts()
    {
        // The first argument itself contains "%2". Substitution in one pass leaves it as typed
        // instead of replacing it with the second argument. "&amp;" must stay literal rather than
        // be decoded.
        const Markup markup{QStringLiteral("<b>%1</b>:%2"),
                            {QStringLiteral("<i>%2</i>  x\ny"), QStringLiteral("&amp;")}};
        QTextDocument document;
        document.setHtml(markup.toHtml());
        // Read back as plain text: the first argument exactly as typed, with both spaces and the
        // line break, then ":" and the literal "&amp;".
        QCOMPARE(document.toPlainText(), QStringLiteral("<i>%2</i>  x\ny:&amp;"));
    }
};

// `QTEST_MAIN` creates the application and runs every private slot. The moc include is needed
// because the class with `Q_OBJECT` is declared in this .cpp.
QTEST_MAIN(TestScreenTest)
#include "tst_screentest.moc"
