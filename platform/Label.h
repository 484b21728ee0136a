#pragma once

#include <QLabel>
#include <QString>
#include <QStringList>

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

// Every label of the app. Its text is plain text: names, titles, contents and replies come from the server,
// pages and the user, and a label left to guess would read "<img src=…>" as markup and load the file.
// A label that needs the app's own markup opts in with setMarkup().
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

private:
    QString m_markup;
};

// Sets a tooltip that shows `text` as it stands (tooltips that look like markup are read as markup).
void setPlainToolTip(QWidget* widget, const QString& text);
// Whether a widget's tooltip is empty, plain, or set by setPlainToolTip().
bool toolTipIsPlain(const QWidget* widget);
