#include "platform/Label.h"

#include <QTextDocument>
#include <QVariant>

namespace {
constexpr char kPlainToolTipProperty[] = "kestrunePlainToolTip";

QString plainToolTipHtml(const QString& text)
{
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap);
}

constexpr char16_t kFirstStrongIsolate = 0x2068;
constexpr char16_t kPopDirectionalIsolate = 0x2069;

bool opensIsolate(char16_t c)
{
    return c == 0x2066 || c == 0x2067 || c == kFirstStrongIsolate; // LRI, RLI, FSI
}

// Whether the text holds anything that can change the order or direction of text around it: letters of a
// right-to-left script, Arabic digits, or marks that embed, override or isolate. Text of left-to-right
// letters, European digits and neutrals lays out the same with or without the isolates around it.
bool turnsDirection(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i).unicode(), text.at(i + 1).unicode());
            ++i;
        }
        switch (QChar::direction(c)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirPDF:
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
        case QChar::DirPDI:
            return true;
        default:
            break;
        }
    }
    return false;
}

// Ends a paragraph or a line for the text layout, and with it every direction mark.
bool breaksLine(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || (c >= 0x1c && c <= 0x1e) || c == 0x85 ||
           c == 0x2028 || c == 0x2029;
}

// Whether the text is one isolated run already (as isolated() makes it): an isolate that opens at its start
// and closes at its very end.
bool isOneRun(const QString& text)
{
    if (text.size() < 2 || !opensIsolate(text.front().unicode()) ||
        text.back().unicode() != kPopDirectionalIsolate)
        return false;
    int depth = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (breaksLine(c))
            return false;
        if (opensIsolate(c))
            ++depth;
        else if (c == kPopDirectionalIsolate && --depth == 0)
            return i == text.size() - 1;
    }
    return false;
}
} // namespace

QString isolated(const QString& outside)
{
    // Most texts need nothing, and stay as they are (shared, not copied); so does a text isolated already.
    if (!turnsDirection(outside) || isOneRun(outside))
        return outside;
    QString run;
    run.reserve(outside.size() + 2);
    run += QChar(kFirstStrongIsolate);
    int open = 0;
    const auto close = [&run, &open] {
        run += QString(open + 1, QChar(kPopDirectionalIsolate));
        open = 0;
    };
    for (const QChar ch : outside) {
        const char16_t c = ch.unicode();
        if (breaksLine(c)) {
            close();
            run += ch;
            run += QChar(kFirstStrongIsolate);
            continue;
        }
        if (opensIsolate(c)) {
            ++open;
        } else if (c == kPopDirectionalIsolate) {
            // One without an opening of its own in the text would close the run here.
            if (open == 0)
                continue;
            --open;
        }
        run += ch;
    }
    close();
    return run;
}

QString Markup::toHtml() const
{
    QString html;
    html.reserve(pattern.size());
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('%') && i + 1 < pattern.size() && pattern.at(i + 1) >= QLatin1Char('1') &&
            pattern.at(i + 1) <= QLatin1Char('9')) {
            html += isolated(outside.value(pattern.at(i + 1).unicode() - '1')).toHtmlEscaped();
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
