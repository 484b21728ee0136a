#include "platform/Label.h"

#include <QTextDocument>
#include <QVariant>

namespace {
constexpr char kPlainToolTipProperty[] = "kestrunePlainToolTip";

QString plainToolTipHtml(const QString& text)
{
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap);
}
} // namespace

QString Markup::toHtml() const
{
    QString html;
    html.reserve(pattern.size());
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('%') && i + 1 < pattern.size() && pattern.at(i + 1) >= QLatin1Char('1') &&
            pattern.at(i + 1) <= QLatin1Char('9')) {
            html += outside.value(pattern.at(i + 1).unicode() - '1').toHtmlEscaped();
            ++i;
        } else {
            html += c;
        }
    }
    return QStringLiteral("<span style=\"white-space:pre-wrap\">") + html + QStringLiteral("</span>");
}

Label::Label(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

Label::Label(const QString& text, QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(text);
}

void Label::setMarkup(const Markup& markup)
{
    m_markup = markup.toHtml();
    setTextFormat(Qt::RichText);
    setText(m_markup);
}

void Label::setPlainText(const QString& text)
{
    m_markup.clear();
    setTextFormat(Qt::PlainText);
    setText(text);
}

bool Label::showsNoOutsideMarkup(const QLabel* label)
{
    if (label->textFormat() == Qt::PlainText)
        return true;
    const auto* own = qobject_cast<const Label*>(label);
    return own && label->textFormat() == Qt::RichText && !own->m_markup.isNull() &&
           label->text() == own->m_markup;
}

void setPlainToolTip(QWidget* widget, const QString& text)
{
    widget->setProperty(kPlainToolTipProperty, text);
    widget->setToolTip(text.isEmpty() ? QString() : plainToolTipHtml(text));
}

bool toolTipIsPlain(const QWidget* widget)
{
    const QString tip = widget->toolTip();
    if (tip.isEmpty() || !Qt::mightBeRichText(tip))
        return true;
    const QVariant plain = widget->property(kPlainToolTipProperty);
    return plain.isValid() && tip == plainToolTipHtml(plain.toString());
}
