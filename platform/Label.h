#pragma once

#include <QLabel>
#include <QString>
#include <QStringList>

// The app's own markup with the outside texts kept apart: "%1" … "%9" in `pattern` stand for the texts of
// `outside`, which are escaped as they are put in (in one pass, so an outside "%2" stays as typed).
// Spaces and line breaks show as they stand, as in a plain label.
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
