#include "platform/Application.h"
#include "platform/ElidingLabel.h"
#include "platform/Label.h"
#include "platform/RoundImageButton.h"
#include "platform/RoundImageLabel.h"
#include "platform/UnitKeepingLabel.h"
#include "tests/support/Screenshot.h"

#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest>

// The labels of rows and avatars draw as a phone's do: a title too long for its row ends with "…", an
// avatar is a clean circle.
class TestLabels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Application::installSystemFont(); }

    void longTitleEndsWithAnEllipsis_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("elided");
        QTest::newRow("fits") << QStringLiteral("厨房水管漏水") << false;
        QTest::newRow("too long") << QStringLiteral(
                                         "厨房水管漏水，楼下天花板已经渗水，请尽快安排师傅上门查看维修")
                                  << true;
    }

    void longTitleEndsWithAnEllipsis()
    {
        QFETCH(QString, text);
        QFETCH(bool, elided);
        QWidget window;
        window.resize(200, 40);
        auto* label = new ElidingLabel(text, &window);
        QFont font = label->font();
        font.setPixelSize(15);
        label->setFont(font);
        label->setGeometry(10, 10, 180, 20);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(label->text(), text); // the whole text stays
        const QString shown = label->shownText();
        QCOMPARE(shown.endsWith(QChar(0x2026)), elided);
        QCOMPARE(shown == text, !elided);
        QVERIFY(label->fontMetrics().horizontalAdvance(shown) <= 180);
        if (elided)
            saveScreenshot(&window, QStringLiteral("platform_label_elided_title"));
    }

    // A cost line that wraps keeps an amount and its unit on one line.
    void amountStaysWithItsUnit()
    {
        const QString text =
            QStringLiteral("材料名称：点火针   数量：2   单价：25.5   总价:51.0元   备注：无");
        QFont font;
        font.setPixelSize(13);
        const auto lines = [&font](const QString& t, int width) {
            QTextLayout layout(t, font);
            QTextOption option;
            option.setWrapMode(QTextOption::WordWrap);
            layout.setTextOption(option);
            layout.beginLayout();
            QStringList out;
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                out << t.mid(line.textStart(), line.textLength()).remove(QChar(0x2060));
            }
            layout.endLayout();
            return out;
        };
        // A width at which the plain text breaks between "51.0" and "元".
        int width = 0;
        for (int w = 120; w < 400 && !width; ++w) {
            const QStringList plain = lines(text, w);
            for (const QString& line : plain) {
                if (line.trimmed().endsWith(QStringLiteral("51.0")))
                    width = w;
            }
        }
        QVERIFY2(width > 0, "no width breaks the amount from its unit");
        const QString joined = UnitKeepingLabel::joinedText(text);
        QVERIFY(joined.contains(QStringLiteral("51.0") + QChar(0x2060) + QStringLiteral("元")));
        QCOMPARE(QString(joined).remove(QChar(0x2060)), text);
        for (const QString& line : lines(joined, width))
            QVERIFY2(!line.trimmed().endsWith(QStringLiteral("51.0")), qPrintable(line));

        QWidget window;
        window.resize(width + 20, 60);
        auto* label = new UnitKeepingLabel(&window);
        label->setFont(font);
        label->setWordWrap(true);
        label->setText(text);
        label->setGeometry(10, 0, width, 60);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(label->text(), text);
        saveScreenshot(&window, QStringLiteral("platform_label_amount_with_unit"));
    }

    // An outside text in a line of the app's: wrapped in an isolate when it holds anything that can turn
    // direction, kept as it is otherwise. "F" and "P" stand for U+2068 and U+2069 in the table.
    void isolatedText_data()
    {
        QTest::addColumn<QString>("outside");
        QTest::addColumn<QString>("shown");
        const auto marks = [](QString text) {
            return text.replace(QLatin1Char('F'), QChar(0x2068)).replace(QLatin1Char('P'), QChar(0x2069));
        };
        const QString rlo = QStringLiteral("\u202E");
        QTest::newRow("Chinese") << QStringLiteral("翠湖花园") << QStringLiteral("翠湖花园");
        QTest::newRow("letters, digits, signs")
            << QStringLiteral("3栋 2-1 (A) #5 +1.5% ¥") << QStringLiteral("3栋 2-1 (A) #5 +1.5% ¥");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("override") << rlo + QStringLiteral("花园") << marks("F") + rlo + marks("花园P");
        QTest::newRow("right-to-left letters") << QStringLiteral("\u05D0\u05D1 12")
                                               << marks("F") + QStringLiteral("\u05D0\u05D1 12") + marks("P");
        QTest::newRow("Arabic digits") << QStringLiteral("\u0661\u0662") << marks("F\u0661\u0662P");
        QTest::newRow("stray closing isolate")
            << QChar(0x2069) + rlo + QStringLiteral("园") << marks("F") + rlo + marks("园P");
        QTest::newRow("isolate left open")
            << QChar(0x2067) + QStringLiteral("园") << marks("F") + QChar(0x2067) + marks("园PP");
        QTest::newRow("isolates of its own") << QChar(0x2066) + QStringLiteral("甲") + QChar(0x2069) + rlo
                                             << marks("F") + QChar(0x2066) + marks("甲P") + rlo + marks("P");
        QTest::newRow("each line a run")
            << rlo + QStringLiteral("甲\n乙\r\n丙") << marks("F") + rlo + marks("甲P\nF乙P\rFP\nF丙P");
        QTest::newRow("open isolate ends at the line")
            << QChar(0x2067) + QStringLiteral("甲\u2029乙")
            << marks("F") + QChar(0x2067) + marks("甲PP\u2029F乙P");
        QTest::newRow("a run already") << marks("F") + rlo + marks("园P") << marks("F") + rlo + marks("园P");
        QTest::newRow("two runs") << marks("F") + rlo + marks("甲PF乙P")
                                  << marks("FF") + rlo + marks("甲PF乙PP");
        QTest::newRow("beyond the basic plane")
            << QString::fromUcs4(U"\U00010900") << marks("F") + QString::fromUcs4(U"\U00010900") + marks("P");
    }

    void isolatedText()
    {
        QFETCH(QString, outside);
        QFETCH(QString, shown);
        QCOMPARE(isolated(outside), shown);
        // Outside text that looks like markup is escaped as well as isolated in the app's markup.
        const QString html = Markup{QStringLiteral("前%1后"), {outside + QStringLiteral("<b>")}}.toHtml();
        QVERIFY(html.contains(isolated(outside + QStringLiteral("<b>")).toHtmlEscaped()));
    }

    // Qt's text layout honours the isolates: a right-to-left override in an outside text turns that text
    // only, and the app's text after it stays in order, in plain labels and in the app's markup alike. The
    // line is drawn as the user sees it and compared with the same label showing the order expected.
    void anOverrideTurnsItsOwnTextOnly_data()
    {
        QTest::addColumn<bool>("markup");
        QTest::addColumn<QString>("outside");
        QTest::addColumn<QString>("seen"); // the outside text as it shows
        const QString rlo = QStringLiteral("\u202E");
        QTest::newRow("plain") << false << rlo + QStringLiteral("花园小区") << QStringLiteral("区小园花");
        QTest::newRow("markup") << true << rlo + QStringLiteral("花园小区") << QStringLiteral("区小园花");
        QTest::newRow("plain, breaking out")
            << false << QChar(0x2069) + rlo + QStringLiteral("花园小区") << QStringLiteral("区小园花");
        QTest::newRow("markup, breaking out")
            << true << QChar(0x2069) + rlo + QStringLiteral("花园小区") << QStringLiteral("区小园花");
    }

    void anOverrideTurnsItsOwnTextOnly()
    {
        QFETCH(bool, markup);
        QFETCH(QString, outside);
        QFETCH(QString, seen);
        QWidget window;
        window.resize(300, 40);
        auto* label = new Label(&window);
        QFont font = label->font();
        font.setPixelSize(15);
        label->setFont(font);
        label->setGeometry(10, 10, 280, 20);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto drawn = [&](const QString& middle, bool isolate) {
            if (markup)
                label->setMarkup({QStringLiteral("小区：%1<b>3栋</b>2单元"), {middle}});
            else
                label->setPlainText(
                    QStringLiteral("小区：%13栋2单元").arg(isolate ? isolated(middle) : middle));
            return label->grab().toImage();
        };
        const QImage expected = drawn(seen, false);
        QCOMPARE(drawn(outside, true), expected);
        saveScreenshot(
            &window, QStringLiteral("platform_label_isolated_override_%1")
                         .arg(QString::fromLatin1(QTest::currentDataTag()))
                         .replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]+")), QStringLiteral("_")));
        // Left to itself, the override would turn the app's text after it as well.
        if (!markup)
            QVERIFY(drawn(outside, false) != expected);
    }

    // What a box can show of a long text: the text itself when short; otherwise a start of it that still
    // fills the box (so nothing visible is lost), of a length bounded by the box, whatever the text's.
    void visiblePartFillsItsBox_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wrap");
        const QString words = QStringLiteral("长文本 long text ").repeated(100000);
        QTest::newRow("short, wrapped") << QStringLiteral("厨房水管漏水") << true;
        QTest::newRow("short, one line") << QStringLiteral("厨房水管漏水\n楼下渗水") << false;
        QTest::newRow("long, wrapped") << words << true;
        QTest::newRow("long, one line") << words << false;
        QTest::newRow("long lines, unwrapped") << QStringLiteral("一行很长的文字 long line ")
                                                      .repeated(10)
                                                      .append(QLatin1Char('\n'))
                                                      .repeated(2000)
                                               << false;
        QTest::newRow("pairs of surrogates")
            << QString::fromUcs4(U"\U0001F600\U00010900").repeated(400000) << true;
    }

    void visiblePartFillsItsBox()
    {
        QFETCH(QString, text);
        QFETCH(bool, wrap);
        QFont font;
        font.setPixelSize(15);
        const QFontMetrics metrics(font);
        const QSize box(280, 60);
        const QString part = visiblePart(text, metrics, box, wrap);
        if (text.size() < 1000) {
            QCOMPARE(part, text);
            return;
        }
        // Bounded by the box: its lines and two more, of a character per pixel at most.
        QVERIFY2(part.size() <= (box.height() / metrics.lineSpacing() + 2) * (box.width() + 1),
                 qPrintable(QString::number(part.size())));
        QVERIFY(!part.back().isHighSurrogate());
        if (wrap) {
            QVERIFY(text.startsWith(part));
            // Wrapped at the box's width, it fills the box's height, each line the box shows full.
            QTextLayout layout(part, font);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            qreal height = 0;
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(box.width());
                if (height < box.height())
                    QVERIFY2(line.naturalTextWidth() >= box.width() / 2,
                             qPrintable(QString::number(line.naturalTextWidth())));
                height += line.height();
            }
            layout.endLayout();
            QVERIFY2(height >= box.height() + metrics.lineSpacing(), qPrintable(QString::number(height)));
            return;
        }
        // Unwrapped, each line of the text that the box shows keeps its start, as wide as the box or whole.
        const QStringList shown = part.split(QLatin1Char('\n'));
        const QStringList whole = text.left(part.size() * 1000).split(QLatin1Char('\n'));
        QVERIFY(shown.size() >= qMin(whole.size(), box.height() / metrics.lineSpacing() + 1));
        for (qsizetype i = 0; i < shown.size(); ++i) {
            QVERIFY(whole.at(i).startsWith(shown.at(i)));
            QVERIFY(shown.at(i) == whole.at(i) || metrics.horizontalAdvance(shown.at(i)) >= box.width() ||
                    i == shown.size() - 1);
        }
    }

    // A label given a text far longer than it can show draws just as it would with only the start of that
    // text: a line cut at the edge, a wrapped label filled from the top with the lines it has room for, a
    // title ending with "…". It lays out only that start; text() stays whole.
    void aLongTextDrawsAsItsStart_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("one line") << "one line";
        QTest::newRow("wrapped") << "wrapped";
        QTest::newRow("title") << "title";
        QTest::newRow("wrapped title") << "wrapped title";
        QTest::newRow("wrapped, units kept") << "units";
    }

    void aLongTextDrawsAsItsStart()
    {
        QFETCH(QString, kind);
        const QString text = QStringLiteral("第12号楼 long text 长文本 ").repeated(100000);
        const bool wrapped = kind.startsWith(QLatin1String("wrapped")) || kind == QLatin1String("units");
        QWidget window;
        window.resize(300, 140);
        QPalette pal = window.palette();
        pal.setColor(QPalette::Window, Qt::white);
        window.setPalette(pal);
        window.setAutoFillBackground(true);
        const auto make = [&](const QString& shown, bool own) -> QLabel* {
            QLabel* label = !own                                    ? new QLabel(&window)
                            : kind.endsWith(QLatin1String("title")) ? new ElidingLabel(&window)
                            : kind == QLatin1String("units")        ? new UnitKeepingLabel(&window)
                                                                    : new Label(&window);
            QFont font = label->font();
            font.setPixelSize(15);
            label->setFont(font);
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(wrapped);
            // A label left centred would show the middle lines of a text taller than itself; one showing a
            // text cut to what it can show shows its first ones.
            if (!own && wrapped)
                label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            label->setText(shown);
            label->setGeometry(10, 10, 280, wrapped ? 60 : 20);
            return label;
        };
        auto* label = static_cast<Label*>(make(text, true));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(label->text(), text);
        QVERIFY(label->cutsText());
        const QString laidOut = label->laidOutText();
        QVERIFY(text.startsWith(laidOut));
        QVERIFY2(laidOut.size() <= 2048, qPrintable(QString::number(laidOut.size())));

        // The same label showing the first 20,000 characters, in full (QLabel's own drawing) or cut again.
        QLabel* reference =
            kind == QLatin1String("title")
                ? make(text.left(400), true)
                : make(kind == QLatin1String("units") ? UnitKeepingLabel::joinedText(text.left(20000))
                                                      : text.left(20000),
                       false);
        const QImage drawn = label->grab().toImage();
        const QImage expected = reference->grab().toImage();
        if (!wrapped) {
            QCOMPARE(drawn, expected);
        } else {
            // The whole lines it has room for, and nothing below them.
            const int scale = int(drawn.devicePixelRatio());
            const int lineSpacing = label->fontMetrics().lineSpacing();
            const int shownHeight = label->height() / lineSpacing * lineSpacing * scale;
            QCOMPARE(drawn.copy(0, 0, drawn.width(), shownHeight),
                     expected.copy(0, 0, drawn.width(), shownHeight));
            const QImage below = drawn.copy(0, shownHeight, drawn.width(), drawn.height() - shownHeight);
            for (int y = 0; y < below.height(); ++y) {
                for (int x = 0; x < below.width(); ++x)
                    QVERIFY2(below.pixel(x, y) == below.pixel(0, 0),
                             qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            }
        }
        if (auto* title = qobject_cast<ElidingLabel*>(label); title && !wrapped) {
            const QString shown = title->shownText();
            QVERIFY(shown.endsWith(QChar(0x2026)));
            QVERIFY(text.startsWith(shown.chopped(1)));
            QCOMPARE(shown, static_cast<ElidingLabel*>(reference)->shownText());
        }
        reference->hide();
        saveScreenshot(&window,
                       QStringLiteral("platform_label_long_text_") + QString(kind).replace(' ', '_'));
    }

    // Measured, a long text counts what can show: a wrapped label asks for a bounded height, the size it
    // asks for a short text is QLabel's own.
    void aLongTextIsMeasuredByWhatCanShow()
    {
        const QString text = QStringLiteral("长文本 long text ").repeated(200000);
        Label label;
        QFont font = label.font();
        font.setPixelSize(15);
        label.setFont(font);
        label.setWordWrap(true);
        QLabel plain;
        plain.setFont(font);
        plain.setWordWrap(true);
        const QString shortText =
            QStringLiteral("厨房水管漏水，楼下天花板已经渗水，请尽快安排师傅上门查看维修");
        label.setText(shortText);
        plain.setText(shortText);
        QCOMPARE(label.heightForWidth(280), plain.heightForWidth(280));
        QCOMPARE(label.sizeHint(), plain.sizeHint());
        QCOMPARE(label.minimumSizeHint(), plain.minimumSizeHint());

        label.setText(text);
        const int lineSpacing = label.fontMetrics().lineSpacing();
        QVERIFY(label.heightForWidth(280) > 0);
        const int height = label.heightForWidth(280);
        // As tall as the 2,000 pixels QLabel measures in, and no taller.
        QCOMPARE(height, 2000);
        QCOMPARE(label.sizeHint().height(), 2000);
        QVERIFY(label.minimumSizeHint().height() <= label.sizeHint().height());
        label.setWordWrap(false);
        // One line, as wide as QLabel measures.
        QVERIFY(label.sizeHint().width() <= 2000);
        QVERIFY(label.sizeHint().height() < 2 * lineSpacing);
    }

    // A wrapped label breaks a word too wide for its line anywhere in it, drawn and measured alike: the
    // lines fill the label's width and go down as far as it measures, instead of one line running past its
    // edge. Words that fit still break between words.
    void aWordTooWideForALineBreaksAnywhere_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        const QString unbroken = QString(300, QLatin1Char('x'));
        QTest::newRow("unbroken") << "plain" << unbroken;
        QTest::newRow("unbroken after words") << "plain" << QStringLiteral("报修内容 ") + unbroken;
        QTest::newRow("digits") << "plain" << QString(300, QLatin1Char('7'));
        QTest::newRow("units kept") << "units" << unbroken;
        QTest::newRow("title") << "title" << unbroken;
        QTest::newRow("cut") << "plain" << QString(200000, QLatin1Char('x'));
    }

    void aWordTooWideForALineBreaksAnywhere()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QWidget window;
        window.resize(300, 420);
        QPalette pal = window.palette();
        pal.setColor(QPalette::Window, Qt::white);
        window.setPalette(pal);
        window.setAutoFillBackground(true);
        Label* label = kind == QLatin1String("units")   ? new UnitKeepingLabel(&window)
                       : kind == QLatin1String("title") ? new ElidingLabel(&window)
                                                        : new Label(&window);
        QFont font = label->font();
        font.setPixelSize(15);
        label->setFont(font);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setText(text);
        const int lineSpacing = label->fontMetrics().lineSpacing();
        const int width = 280;
        // Measured: as many lines as the text's width takes at the label's, up to what a label measures.
        const int advance = label->fontMetrics().horizontalAdvance(text.left(20000));
        const int lines = qMin(advance / width + 1, 2000 / lineSpacing);
        const int height = label->heightForWidth(width);
        QVERIFY2(height >= (lines - 1) * lineSpacing && height <= (lines + 1) * lineSpacing,
                 qPrintable(QStringLiteral("%1 pixels for %2 lines").arg(height).arg(lines)));
        label->setGeometry(10, 10, width, qMin(height, 400));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Drawn: every line the label has room for carries text, from its left edge to near its right.
        const QImage drawn = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const int scale = int(drawn.devicePixelRatio());
        const int shownLines = qMin(lines, label->height() / lineSpacing);
        QVERIFY(shownLines >= 2);
        for (int line = 0; line < shownLines; ++line) {
            int left = drawn.width();
            int right = -1;
            for (int y = line * lineSpacing * scale; y < (line + 1) * lineSpacing * scale; ++y) {
                for (int x = 0; x < drawn.width(); ++x) {
                    if (qGray(drawn.pixel(x, y)) < 128) {
                        left = qMin(left, x);
                        right = qMax(right, x);
                    }
                }
            }
            QVERIFY2(right >= 0, qPrintable(QStringLiteral("line %1 is blank").arg(line + 1)));
            QVERIFY2(left < 10 * scale,
                     qPrintable(QStringLiteral("line %1 starts at %2").arg(line + 1).arg(left)));
            if (line + 1 < shownLines && (line > 0 || text.startsWith(QLatin1Char('x'))))
                QVERIFY2(right > (width - 30) * scale,
                         qPrintable(QStringLiteral("line %1 ends at %2").arg(line + 1).arg(right)));
        }
        // Words that fit break between words: the first line of "报修内容 xxx…" is the words alone.
        if (text.startsWith(QStringLiteral("报修内容"))) {
            int right = -1;
            for (int y = 0; y < lineSpacing * scale; ++y)
                for (int x = 0; x < drawn.width(); ++x)
                    if (qGray(drawn.pixel(x, y)) < 128)
                        right = qMax(right, x);
            QVERIFY2(right < label->fontMetrics().horizontalAdvance(QStringLiteral("报修内容 ")) * scale,
                     qPrintable(QString::number(right)));
        }
        saveScreenshot(&window, QStringLiteral("platform_label_wide_word_") +
                                    QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
    }

    // An outside text of the app's markup is cut to what the label can show, and shows more of itself when
    // the label grows.
    void markupCutsItsLongOutsideText()
    {
        const QString outside = QStringLiteral("<b>长</b>文本 ").repeated(200000);
        QWidget window;
        window.resize(300, 300);
        auto* label = new Label(&window);
        label->setWordWrap(true);
        label->setGeometry(10, 10, 280, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        label->setMarkup({QStringLiteral("审批人：%1"), {outside}});
        QVERIFY(Label::showsNoOutsideMarkup(label));
        const qsizetype small = label->text().size();
        QVERIFY2(small < 20000, qPrintable(QString::number(small)));
        QTextDocument document;
        document.setHtml(label->text());
        const QString shown = document.toPlainText();
        QVERIFY(shown.startsWith(QStringLiteral("审批人：")));
        QVERIFY(outside.startsWith(shown.mid(4)));
        label->setGeometry(10, 10, 280, 280);
        QVERIFY(Label::showsNoOutsideMarkup(label));
        QVERIFY(label->text().size() > small);
        QVERIFY(label->text().size() < 100000);
        saveScreenshot(&window, QStringLiteral("platform_label_long_markup"));
    }

    // Every round picture, on a label or on a button, has an antialiased edge (its pixels blend) and no
    // stray pixel outside the circle.
    void avatarIsAnAntialiasedCircle_data()
    {
        QTest::addColumn<bool>("button");
        QTest::addColumn<QString>("shot");
        QTest::newRow("label") << false << "platform_label_round_avatar";
        QTest::newRow("button") << true << "platform_button_round_avatar";
    }

    void avatarIsAnAntialiasedCircle()
    {
        QFETCH(bool, button);
        QFETCH(QString, shot);
        QWidget window;
        window.resize(80, 80);
        QPalette pal = window.palette();
        pal.setColor(QPalette::Window, Qt::white);
        window.setPalette(pal);
        window.setAutoFillBackground(true);
        QPixmap picture(120, 120);
        picture.fill(Qt::black);
        if (button) {
            auto* avatar = new RoundImageButton(&window);
            avatar->setGeometry(10, 10, 60, 60);
            avatar->setIconSize(QSize(60, 60));
            avatar->setIcon(QIcon(picture));
        } else {
            auto* avatar = new RoundImageLabel(&window);
            avatar->setGeometry(10, 10, 60, 60);
            avatar->setPixmap(picture);
        }
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage image = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const qreal dpr = image.devicePixelRatio();
        const auto at = [&](qreal x, qreal y) {
            return qGray(image.pixel(int(x * dpr), int(y * dpr)));
        };
        QCOMPARE(at(40, 40), 0);   // inside: the picture
        QCOMPARE(at(11, 11), 255); // the widget's corner, outside the circle: untouched
        QCOMPARE(at(69, 11), 255);
        // Along the edge the pixels blend between picture and background.
        int blended = 0;
        for (int x = 10 * int(dpr); x < 70 * int(dpr); ++x) {
            const int g = qGray(image.pixel(x, int(20 * dpr)));
            blended += g > 0 && g < 255 ? 1 : 0;
        }
        QVERIFY2(blended >= 2, qPrintable(QString::number(blended)));
        // Nothing drawn beyond the edge: every pixel whose centre lies over a pixel outside the circle is
        // the background.
        const QPointF centre(40 * dpr, 40 * dpr);
        const qreal radius = 30 * dpr;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (QLineF(centre, QPointF(x + 0.5, y + 0.5)).length() <= radius + 1.0)
                    continue;
                QVERIFY2(qGray(image.pixel(x, y)) == 255, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            }
        }
        saveScreenshot(&window, shot);
    }
};

QTEST_MAIN(TestLabels)
#include "tst_labels.moc"
