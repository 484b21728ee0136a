#pragma once

#include <QLabel>
#include <QSize>
#include <QString>
#include <QStringList>

class QFontMetrics;
class QPainter;

// An outside text (from the server, a page, the user) as a run of its own in a line of the app's text:
// between U+2068 FIRST STRONG ISOLATE and U+2069 POP DIRECTIONAL ISOLATE, so that its direction marks (a
// right-to-left override) and right-to-left letters end with it and cannot reorder what follows it in the
// line, nor turn the line's direction. Its own isolates are balanced (a stray closing one would end the
// run early) and each of its lines is a run of its own (a line break ends every mark). A text with nothing
// that can turn direction (left-to-right letters, European digits, neutrals: nearly every text) lays out the
// same either way and comes back as it is. For display only: texts sent to the server or stored are never
// isolated. A label showing one outside text alone needs none: its line holds nothing of the app's.
QString isolated(const QString& outside);

// The app's own markup with the outside texts kept apart: "%1" … "%9" in `pattern` stand for the texts of
// `outside`, which are escaped and isolated as they are put in (in one pass, so an outside "%2" stays as
// typed). Spaces and line breaks show as they stand, as in a plain label.
struct Markup
{
    QString pattern;
    QStringList outside;

    QString toHtml() const;
};

// The start of `text` that holds all of it a box of `size` can show in the font of `metrics`: as many lines
// as the box is high (and two more, for ones cut by its edges) of at most one character per pixel of its
// width (no visible glyph is narrower). The text itself when it is no longer than that; else that many of its
// characters, wrapped, or unwrapped, the lines among them each cut to what a line holds. Laid out, it costs
// what can be seen, however long the text: an outside text of megabytes would otherwise take tens of bytes
// of layout a character each time it is drawn or measured. A pair of surrogates is never split.
QString visiblePart(const QString& text, const QFontMetrics& metrics, QSize size, bool wrap);

// Every label of the app. Its text is plain text: names, titles, contents and replies come from the server,
// pages and the user, and a label left to guess would read "<img src=…>" as markup and load the file.
// A label that needs the app's own markup opts in with setMarkup().
//
// It lays out only what it can show: a text longer than its size could hold is drawn and measured by its
// start (visiblePart() of its area), a wrapped one from the top; text() stays whole. An outside text of the
// app's markup is cut to that length too.
//
// Wrapped, a word too wide for a line (a long unbroken text, an address, a run of digits) is broken
// anywhere in it, drawn and measured alike, as a phone's label does: QLabel lets it run past the label's
// edge in one line, and a screen that measured the text as wrapped left the rest of that height blank. A
// text whose words all fit draws as QLabel draws it.
class Label : public QLabel
{
    Q_OBJECT
public:
    explicit Label(QWidget* parent = nullptr);
    explicit Label(const QString& text, QWidget* parent = nullptr);

    // Shows `markup` as rich text; setPlainText() (or setTextFormat(Qt::PlainText)) goes back to plain.
    void setMarkup(const Markup& markup);
    void setPlainText(const QString& text);

    // Whether the label shows its text as plain text, or as the markup last given to setMarkup() (any other
    // rich text, such as an outside text set after the markup, is not).
    static bool showsNoOutsideMarkup(const QLabel* label);

    // The plain text as the label lays it out at its size: text(), or its start when text() is longer than
    // the label can show.
    QString laidOutText() const;
    // Whether laidOutText() is shorter than text().
    bool cutsText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The area the text is laid out in: the contents less the margin and the indent, as QLabel lays it out.
    QRect textArea() const;
    // Draws `shown`, a text cut to what the label can show, with QLabel's drawing `flags`: wrapped, from the
    // top, in the whole lines the label has room for.
    void drawCut(QPainter& painter, const QString& shown, int flags) const;
    // Draws `shown` in `area` as the style draws a label's text with `flags`, but wrapped (Qt::TextWordWrap)
    // a word wider than the area is broken anywhere in it; lines below the area are not laid out.
    void drawText(QPainter& painter, const QRect& area, int flags, const QString& shown) const;
    // Whether `shown`, wrapped at `width`, has a word wider than that (QLabel would draw it past the edge).
    bool hasWordWiderThan(const QString& shown, int width) const;

private:
    bool cutsAt(QSize area) const;
    // Whether the label lays out and measures its text itself at a text area of `area`: a text longer than
    // it can show, or a wrapped one with a word too wide for its lines.
    bool measuresItselfAt(QSize area) const;
    // How much narrower than the label its text area is (frame, margin, indent).
    int textExtra() const;
    // QLabel's size for a width (-1: its own choice) of a plain text longer than it could lay out at once.
    QSize cutSizeForWidth(int width) const;
    void showMarkup();

    Markup m_source;
    QString m_markup;
    // The length the outside texts of the markup were cut to (-1: none was).
    qsizetype m_markupCut = -1;
    // The last answer of hasWordWiderThan(), by what it was asked of: measured and drawn again and again,
    // the same text is laid out once for it.
    mutable size_t m_wideWordKey = 0;
    mutable bool m_wideWord = false;
};

// Sets a tooltip that shows `text` as it stands (tooltips that look like markup are read as markup).
void setPlainToolTip(QWidget* widget, const QString& text);
// Whether a widget's tooltip is empty, plain, or set by setPlainToolTip().
bool toolTipIsPlain(const QWidget* widget);
