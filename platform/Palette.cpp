/*
 * Turns the palette's colour constants into Qt style-sheet text and applies colours through widget
 * palettes. sheet() rewrites each "@name" in a sheet into css() of the matching constant, and
 * menuSheet() is built that way. filledButton, flatButton, barButton and borderedField assemble
 * one rule, plus an optional pressed rule, for a selector. installMenuLook puts one event filter
 * on the QApplication, and that filter hands menuSheet() to each menu that has no sheet of its own
 * when the menu is polished.
 */
#include "platform/Palette.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QRegularExpression>
#include <QWidget>

namespace Palette {

// Qt style sheets take an integer alpha from 0 to 255 here, so kDimmed {0, 0, 0, 153} is written
// as "rgba(0, 0, 0, 153)".
QString css(const QColor& colour)
{
    // Opaque colours take the shorter form: kText becomes "rgb(51, 51, 51)".
    if (colour.alpha() == 255)
        return QStringLiteral("rgb(%1, %2, %3)").arg(colour.red()).arg(colour.green()).arg(colour.blue());
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alpha());
}

QString sheet(const QString& text)
{
    // The table is built on the first call and shared by every later one. A name that is missing
    // from it is not an error: its token passes through unchanged.
    static const QHash<QString, QColor> named{{QStringLiteral("text"), kText},
                                              {QStringLiteral("textDark"), kTextDark},
                                              {QStringLiteral("textCaption"), kTextCaption},
                                              {QStringLiteral("textMuted"), kTextMuted},
                                              {QStringLiteral("textSoft"), kTextSoft},
                                              {QStringLiteral("textOption"), kTextOption},
                                              {QStringLiteral("textLink"), kTextLink},
                                              {QStringLiteral("textVersion"), kTextVersion},
                                              {QStringLiteral("textGrey"), kTextGrey},
                                              {QStringLiteral("textLight"), kTextLight},
                                              {QStringLiteral("phoneLink"), kPhoneLink},
                                              {QStringLiteral("textSubtle"), kTextSubtle},
                                              {QStringLiteral("textFaint"), kTextFaint},
                                              {QStringLiteral("textMessage"), kTextMessage},
                                              {QStringLiteral("textOnDark"), kTextOnDark},
                                              {QStringLiteral("textAlert"), kTextAlert},
                                              {QStringLiteral("separator"), kSeparator},
                                              {QStringLiteral("line"), kLine},
                                              {QStringLiteral("lineSoft"), kLineSoft},
                                              {QStringLiteral("lineFaint"), kLineFaint},
                                              {QStringLiteral("fieldBorder"), kFieldBorder},
                                              {QStringLiteral("alertFieldBorder"), kAlertFieldBorder},
                                              {QStringLiteral("alertSeparator"), kAlertSeparator},
                                              {QStringLiteral("avatarBorder"), kAvatarBorder},
                                              {QStringLiteral("placeholder"), kPlaceholder},
                                              {QStringLiteral("fieldFill"), kFieldFill},
                                              {QStringLiteral("photoFill"), kPhotoFill},
                                              {QStringLiteral("panel"), kPanel},
                                              {QStringLiteral("panelDeep"), kPanelDeep},
                                              {QStringLiteral("dimmed"), kDimmed},
                                              {QStringLiteral("pressedShade"), kPressedShade},
                                              {QStringLiteral("pressedText"), kPressedText},
                                              {QStringLiteral("scrollHandle"), kScrollHandle},
                                              {QStringLiteral("banner"), kBanner},
                                              {QStringLiteral("shutterRing"), kShutterRing},
                                              {QStringLiteral("shutterDisabled"), kShutterDisabled},
                                              {QStringLiteral("ink"), kInk},
                                              {QStringLiteral("inkPressed"), kInkPressed},
                                              {QStringLiteral("inkPressedLight"), kInkPressedLight},
                                              {QStringLiteral("orange"), kOrange},
                                              {QStringLiteral("orangeDeep"), kOrangeDeep},
                                              {QStringLiteral("orangeLogout"), kOrangeLogout},
                                              {QStringLiteral("orangeLogoutPressed"), kOrangeLogoutPressed},
                                              {QStringLiteral("hint"), kHint},
                                              {QStringLiteral("blue"), kBlue},
                                              {QStringLiteral("blueAction"), kBlueAction},
                                              {QStringLiteral("blueSend"), kBlueSend},
                                              {QStringLiteral("blueSendPressed"), kBlueSendPressed},
                                              {QStringLiteral("teal"), kTeal},
                                              {QStringLiteral("tabPill"), kTabPill},
                                              {QStringLiteral("delete"), kDelete},
                                              {QStringLiteral("deletePressed"), kDeletePressed},
                                              {QStringLiteral("refuse"), kRefuse},
                                              {QStringLiteral("agree"), kAgree},
                                              {QStringLiteral("focus"), kFocus}};
    // The match is greedy over letters, so "@textDark" resolves as "textDark" and not as "text"
    // followed by "Dark". A digit, "-", ";" or space ends the name.
    static const QRegularExpression token(QStringLiteral("@([A-Za-z]+)"));
    QString out;
    // from marks where the previous match ended, so the text between two tokens is copied
    // verbatim.
    qsizetype from = 0;
    for (const QRegularExpressionMatch& m : token.globalMatch(text)) {
        out += QStringView(text).mid(from, m.capturedStart() - from);
        const auto it = named.constFind(m.captured(1));
        // An unknown name is copied back whole, with its "@", so "@nothing" stays "@nothing" in
        // the output.
        out += it != named.constEnd() ? css(*it) : m.captured(0);
        from = m.capturedEnd();
    }
    // Copies the tail after the last token. A text with no token at all comes back unchanged.
    out += QStringView(text).mid(from);
    return out;
}

QFont font(int pixels, bool bold)
{
    // A default-constructed QFont is the application's font, so only the size and weight differ
    // from it.
    QFont f;
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

void setTextColor(QWidget* widget, const QColor& colour)
{
    QPalette pal = widget->palette();
    // QPalette::setColor without a group sets every colour group, so the same colour applies while
    // the widget is active, inactive or disabled.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(role, colour);
    widget->setPalette(pal);
}

void fill(QWidget* widget, const QColor& colour)
{
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Window, colour);
    widget->setPalette(pal);
    // Without auto-fill the Window role is not painted for a child widget, and the colour just set
    // would not show.
    widget->setAutoFillBackground(true);
}

void paintFocusRing(QPainter& painter, const QRect& outer)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kFocus, kFocusRingWidth));
    painter.setBrush(Qt::NoBrush);
    // The pen straddles its path: half a width in, the straight runs fill whole pixels of the colour.
    const qreal half = kFocusRingWidth / 2.0;
    // With a width of 2, half is 1. For outer (0,0,100×40) the path runs one pixel inside the
    // edge, so the pen covers exactly the outer two pixels of outer and nothing outside it.
    painter.drawRoundedRect(QRectF(outer).adjusted(half, half, -half, -half), 3, 3);
    painter.restore();
}

QString filledButton(const QColor& fill, int radius, int textPixels, const QColor& pressed,
                     const QString& selector)
{
    // The two-argument arg() fills %1 and %2 first, and the following arg(radius) fills the
    // remaining %3. For kOrange and radius 6 this gives "QPushButton { background: rgb(255, 128,
    // 0); color: white; border: none; border-radius: 6px;".
    QString sheet = QStringLiteral("%1 { background: %2; color: white; border: none; border-radius: %3px;")
                        .arg(selector, css(fill))
                        .arg(radius);
    // A size of 0 or less writes no font-size, so the widget's own font size stays.
    if (textPixels > 0)
        sheet += QStringLiteral(" font-size: %1px;").arg(textPixels);
    sheet += QStringLiteral(" }");
    // The default QColor() is invalid, so omitting pressed adds no :pressed rule.
    if (pressed.isValid())
        sheet += QStringLiteral(" %1:pressed { background: %2; }").arg(selector, css(pressed));
    return sheet;
}

QString flatButton(const QColor& text, int textPixels, const QString& selector)
{
    QString sheet = QStringLiteral("%1 { background: transparent; border: none;").arg(selector);
    // An invalid colour writes no color property, leaving the text to the widget's palette (for
    // example one set by setTextColor).
    if (text.isValid())
        sheet += QStringLiteral(" color: %1;").arg(css(text));
    if (textPixels > 0)
        sheet += QStringLiteral(" font-size: %1px;").arg(textPixels);
    return sheet + QStringLiteral(" }");
}

QString barButton(const QString& selector)
{
    // This is a flat button with white text at kSizeBar, which is 16px.
    return flatButton(Qt::white, kSizeBar, selector);
}

QString borderedField(const QString& selector, int leftInset, const QColor& border, const QColor& text)
{
    QString sheet =
        QStringLiteral("%1 { background: white; border: 1px solid %2;").arg(selector, css(border));
    // A left inset of 0 or less adds no padding.
    if (leftInset > 0)
        sheet += QStringLiteral(" padding-left: %1px;").arg(leftInset);
    if (text.isValid())
        sheet += QStringLiteral(" color: %1;").arg(css(text));
    return sheet + QStringLiteral(" }");
}

QString menuSheet()
{
    // The sheet goes through sheet() on each call, so the named colours are resolved every time
    // the text is built.
    return sheet(QStringLiteral("QMenu { background: white; color: @text; border: 1px solid @separator; }"
                                "QMenu::item { background: transparent; color: @text; padding: 5px 20px; }"
                                "QMenu::item:selected { background: @lineSoft; }"
                                "QMenu::item:disabled { color: @textMuted; }"
                                "QMenu::separator { height: 1px; background: @line; margin: 3px 0; }"));
}

namespace {
// Gives each menu its look before it is first laid out and shown.
class MenuLook : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Polish reaches a widget before its first show, so the sheet is in place before the menu
        // is laid out.
        if (event->type() == QEvent::Polish) {
            // Only a menu with an empty sheet is touched, so a sheet set on a menu itself is never
            // overwritten.
            if (auto* menu = qobject_cast<QMenu*>(watched); menu && menu->styleSheet().isEmpty())
                menu->setStyleSheet(menuSheet());
        }
        // Returning false lets every event, Polish included, continue to its target.
        return false;
    }
};
} // namespace

void installMenuLook()
{
    // The QPointer turns null if the filter is destroyed along with the application object, and a
    // later call would then install a new one.
    static QPointer<MenuLook> look;
    // Returns on a repeat call, and also when the instance is a QCoreApplication or a
    // QGuiApplication with no widgets to polish.
    if (look || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    look = new MenuLook(QCoreApplication::instance());
    // A filter on the application object sees the events of every object in the application, so
    // menus created later are covered too.
    QCoreApplication::instance()->installEventFilter(look);
}

} // namespace Palette
