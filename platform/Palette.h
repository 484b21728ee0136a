#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QPainter;
class QRect;
class QWidget;

// The app's colours, text sizes and the few control looks, named once. Screens apply a colour through the
// widget's palette (setTextColor, fill: no style pass) and a look through one sheet set on the widget that
// holds the controls. A widget made in numbers (photo buttons, list rows) never carries a sheet of its own:
// each one costs a style pass, and two hundred of them delay a screen's first frame visibly.
namespace Palette {

// Text.
inline constexpr QColor kText{51, 51, 51};           // body text, field text
inline constexpr QColor kTextDark{80, 80, 80};       // secondary body text, section bands
inline constexpr QColor kTextCaption{120, 120, 120}; // captions beside values, disabled values
inline constexpr QColor kTextMuted{128, 128, 128};   // times, details; what sheets call "gray"
inline constexpr QColor kTextSoft{85, 85, 85};       // descriptions, list footers ("#555555")
inline constexpr QColor kTextOption{50, 50, 50};     // unchosen options
inline constexpr QColor kTextLink{90, 90, 90};       // small text buttons
inline constexpr QColor kTextVersion{110, 110, 110}; // the version line
inline constexpr QColor kTextGrey{102, 102, 102};    // approval names and descriptions ("#666666")
inline constexpr QColor kTextLight{153, 153, 153};   // approval list times ("#999999")
inline constexpr QColor kPhoneLink{42, 122, 226};    // a phone number to call ("#2a7ae2")
inline constexpr QColor kTextSubtle{150, 150, 150};  // list times and subtitles
inline constexpr QColor kTextFaint{200, 200, 200};   // reply times, photo placeholders
inline constexpr QColor kTextMessage{143, 143, 143}; // a page's message ("#8f8f8f")
inline constexpr QColor kTextOnDark{210, 210, 210};  // captions on dark panels
inline constexpr QColor kTextAlert{0, 122, 255};     // alert buttons ("#007aff")

// Lines, borders and fills.
inline constexpr QColor kSeparator{216, 216, 216};        // the border of fields and form rows ("#d8d8d8")
inline constexpr QColor kLine{220, 220, 220};             // thin lines, light borders
inline constexpr QColor kLineSoft{230, 230, 230};         // text-view borders, photo placeholders
inline constexpr QColor kLineFaint{240, 240, 240};        // the faintest borders, grey bands
inline constexpr QColor kFieldBorder{210, 210, 210};      // the fee search fields
inline constexpr QColor kAlertFieldBorder{200, 200, 200}; // an alert's text field ("#c8c8c8")
inline constexpr QColor kAlertSeparator{214, 214, 214};   // between an alert's buttons ("#d6d6d6")
inline constexpr QColor kAvatarBorder{245, 245, 245};     // the round profile photo
inline constexpr QColor kPlaceholder{170, 170, 170};      // a text view's placeholder
inline constexpr QColor kFieldFill{250, 250, 250};        // a question's remark field
inline constexpr QColor kPhotoFill{221, 221, 221};        // a person's photo before it loads ("#dddddd")
inline constexpr QColor kPanel{80, 80, 80};               // the date panel
inline constexpr QColor kPanelDeep{60, 60, 60};           // the settlement date panel
inline constexpr QColor kDimmed{0, 0, 0, 153};            // a footer over content
inline constexpr QColor kPressedShade{0, 0, 0, 20};       // a pressed flat button
inline constexpr QColor kPressedText{0, 0, 0, 80};        // a pressed bordered button's text
inline constexpr QColor kScrollHandle{0, 0, 0, 90};       // the scroll indicator
inline constexpr QColor kBanner{32, 35, 39, 235};         // the push banner
inline constexpr QColor kShutterRing{154, 154, 154};      // the camera shutter's ring ("#9a9a9a")
inline constexpr QColor kShutterDisabled{187, 187, 187};  // the shutter while no camera is ready ("#bbbbbb")

// Brand and actions.
inline constexpr QColor kInk{32, 35, 39}; // the bar colour, the app's main colour
inline constexpr QColor kInkPressed{70, 74, 80};
inline constexpr QColor kInkPressedLight{235, 235, 235}; // a pressed white button
inline constexpr QColor kOrange{255, 128, 0};            // submit buttons, names in replies
inline constexpr QColor kOrangeDeep{240, 131, 0};        // approval submit and names ("#f08300")
inline constexpr QColor kOrangeLogout{255, 140, 0};
inline constexpr QColor kOrangeLogoutPressed{230, 120, 0};
inline constexpr QColor kHint{255, 102, 0};        // hints on the worker's panels
inline constexpr QColor kBlue{47, 143, 224};       // the office's action buttons
inline constexpr QColor kBlueAction{40, 130, 220}; // the worker's action buttons, links
inline constexpr QColor kBlueSend{32, 150, 243};   // the reply bar's send button
inline constexpr QColor kBlueSendPressed{24, 118, 194};
inline constexpr QColor kTeal{4, 202, 166};     // the resident's save buttons
inline constexpr QColor kTabPill{81, 197, 172}; // the selected tab's pill
inline constexpr QColor kDelete{255, 59, 48};   // a row's delete action
inline constexpr QColor kDeletePressed{214, 40, 32};
inline constexpr QColor kRefuse{224, 32, 32}; // refusing an approval ("#e02020")
inline constexpr QColor kAgree{26, 156, 60};  // agreeing to an approval ("#1a9c3c")

// The keyboard's focus: a ring around the control that has it.
inline constexpr QColor kFocus{0, 122, 255};
inline constexpr int kFocusRingWidth = 2;
inline constexpr int kFocusRingGap = 1; // between a control and its ring

// Text sizes in pixels.
inline constexpr int kSizeSmall = 12;
inline constexpr int kSizeCaption = 13;
inline constexpr int kSizeLabel = 14;
inline constexpr int kSizeBody = 15;
inline constexpr int kSizeBar = 16;
inline constexpr int kSizeButton = 17;

// A colour as style sheets write it: "rgb(r, g, b)", or "rgba(r, g, b, a)" when it is not opaque.
QString css(const QColor& colour);

// A style sheet whose colours are named: each "@name" (a colour above without its "k": "@text", "@separator")
// becomes that colour, so no sheet spells a colour of its own.
QString sheet(const QString& text);

// The application font at a pixel size, bold when asked.
QFont font(int pixels, bool bold = false);

// Text colour through the palette (labels, fields, buttons); cheap, no style pass.
void setTextColor(QWidget* widget, const QColor& colour);
// An opaque fill of the widget's own rectangle through the palette; cheap, no style pass.
void fill(QWidget* widget, const QColor& colour);

// The focus ring: kFocusRingWidth pixels of kFocus along the inside of `outer`, its corners slightly
// rounded. The one mark of keyboard focus (see FocusRing).
void paintFocusRing(QPainter& painter, const QRect& outer);

// The few control looks, as style-sheet rules for `selector` (a type, "#name" or "[property]" selector), to
// be set once on the widget that holds the controls or on a single control.
// A filled button: white text on `fill`, rounded by `radius`, optionally a pressed fill and a text size.
QString filledButton(const QColor& fill, int radius, int textPixels = 0, const QColor& pressed = QColor(),
                     const QString& selector = QStringLiteral("QPushButton"));
// A flat button: no frame, no fill, `text` colour (none: the palette's) and an optional text size.
QString flatButton(const QColor& text = QColor(), int textPixels = 0,
                   const QString& selector = QStringLiteral("QPushButton"));
// The navigation bar's text button: white text at the bar's size on no fill.
QString barButton(const QString& selector = QStringLiteral("QPushButton"));
// A bordered white field or picker row: a 1-pixel `border` line, text inset on the left.
QString borderedField(const QString& selector, int leftInset, const QColor& border = kSeparator,
                      const QColor& text = QColor());

// The look of every popup menu of the app (a field's right-click menu, a scroll bar's, a page's): dark text
// on white. Each menu takes it as its own sheet when it is first polished, so it wins over any sheet of the
// widgets the menu opens from (a sheet without a selector, "background: transparent", on a field or its
// holder reaches the field's menu too and would leave its text on a see-through, black, popup). A menu
// with a sheet of its own keeps it. The main window installs it for the whole app; harmless to call again.
QString menuSheet();
void installMenuLook();

} // namespace Palette
