#include "platform/Label.h"

#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QTextDocument>
#include <QTextLayout>
#include <QVariant>
#include <QtMath>

#include <utility>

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

// The box QLabel measures a text in when it has no width or height to go by.
constexpr int kOpenExtent = 2000;

// The lines a box shows (and two cut by its edges), and the characters one of them holds.
std::pair<qint64, qint64> linesOf(const QFontMetrics& metrics, QSize size)
{
    return {qint64(qMax(0, size.height())) / qMax(1, metrics.lineSpacing()) + 2,
            qint64(qMax(0, size.width())) + 1};
}

qint64 budgetOf(const QFontMetrics& metrics, QSize size)
{
    const auto [lines, perLine] = linesOf(metrics, size);
    return lines * perLine;
}

// `text` wrapped at `width` as a label wraps it: at word boundaries, and a word wider than a line anywhere in
// it. Lines are laid out until they pass `most` in height. Returns the height and the widest line's width.
QSizeF layOutAnywhere(QTextLayout& layout, const QString& text, const QFont& font, int width, int flags,
                      qreal most)
{
    QString lines = text;
    // A line break of the text ends a line, as in QLabel's drawing.
    lines.replace(QLatin1Char('\n'), QChar::LineSeparator);
    layout.setText(lines);
    layout.setFont(font);
    QTextOption option(Qt::Alignment(flags & Qt::AlignHorizontal_Mask));
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    if (flags & Qt::TextForceRightToLeft)
        option.setTextDirection(Qt::RightToLeft);
    else if (flags & Qt::TextForceLeftToRight)
        option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    qreal height = 0;
    qreal widest = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid() && height < most; line = layout.createLine()) {
        line.setLineWidth(qMax(0, width));
        line.setPosition(QPointF(0, height));
        height += line.height();
        widest = qMax(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return {widest, height};
}

// `at`, or one before it when that would split a pair of surrogates.
qsizetype cutAt(const QString& text, qsizetype at)
{
    return at > 0 && at < text.size() && text.at(at - 1).isHighSurrogate() && text.at(at).isLowSurrogate()
               ? at - 1
               : at;
}
} // namespace

QString visiblePart(const QString& text, const QFontMetrics& metrics, QSize size, bool wrap)
{
    const qint64 budget = budgetOf(metrics, size);
    if (text.size() <= budget)
        return text;
    const qsizetype end = cutAt(text, qsizetype(budget));
    if (wrap)
        return text.left(end);
    // Unwrapped, each line of the text shows its start only: the first lines, each cut to what a line holds.
    const auto [lines, perLine] = linesOf(metrics, size);
    QString part;
    qsizetype from = 0;
    for (qint64 line = 0; line < lines && from < end; ++line) {
        qsizetype lineEnd = from;
        while (lineEnd < end && !breaksLine(text.at(lineEnd).unicode()))
            ++lineEnd;
        part += QStringView(text).sliced(from, cutAt(text, qMin(lineEnd, from + qsizetype(perLine))) - from);
        if (lineEnd >= end)
            break;
        part += text.at(lineEnd);
        from = lineEnd + 1;
    }
    return part;
}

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
    m_source = markup;
    showMarkup();
}

void Label::showMarkup()
{
    // Each outside text at most as long as the label can show: anything after that is out of sight too.
    const QFontMetrics metrics = fontMetrics();
    const QSize area = textArea().size();
    Markup shown = m_source;
    m_markupCut = -1;
    for (QString& outside : shown.outside) {
        const QString part = visiblePart(outside, metrics, area, true);
        if (part.size() < outside.size()) {
            m_markupCut = budgetOf(metrics, area);
            outside = part;
        }
    }
    m_markup = shown.toHtml();
    setTextFormat(Qt::RichText);
    setText(m_markup);
}

void Label::setPlainText(const QString& text)
{
    m_source = Markup();
    m_markup.clear();
    m_markupCut = -1;
    setTextFormat(Qt::PlainText);
    setText(text);
}

QRect Label::textArea() const
{
    QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    int m = indent();
    if (m < 0 && frameWidth())
        m = fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - margin();
    if (m > 0) {
        const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
        if (align & Qt::AlignLeft)
            area.setLeft(area.left() + m);
        if (align & Qt::AlignRight)
            area.setRight(area.right() - m);
        if (align & Qt::AlignTop)
            area.setTop(area.top() + m);
        if (align & Qt::AlignBottom)
            area.setBottom(area.bottom() - m);
    }
    return area;
}

bool Label::cutsAt(QSize area) const
{
    return textFormat() == Qt::PlainText && pixmap().isNull() &&
           text().size() > budgetOf(fontMetrics(), area);
}

bool Label::cutsText() const
{
    return cutsAt(textArea().size());
}

bool Label::hasWordWiderThan(const QString& shown, int width) const
{
    const size_t key = qHashMulti(0, shown, width, font().key());
    if (key != m_wideWordKey) {
        m_wideWordKey = key;
        // QLabel's own measure of the wrapped text: wider than the box only where a word runs past it.
        m_wideWord =
            fontMetrics().boundingRect(0, 0, qMax(0, width), kOpenExtent, Qt::TextWordWrap, shown).width() >
            width;
    }
    return m_wideWord;
}

bool Label::measuresItselfAt(QSize area) const
{
    if (cutsAt(area))
        return true;
    return textFormat() == Qt::PlainText && pixmap().isNull() && wordWrap() &&
           hasWordWiderThan(text(), area.width());
}

QString Label::laidOutText() const
{
    if (textFormat() != Qt::PlainText)
        return text();
    return visiblePart(text(), fontMetrics(), textArea().size(), wordWrap());
}

void Label::paintEvent(QPaintEvent* event)
{
    if (!measuresItselfAt(textArea().size())) {
        QLabel::paintEvent(event);
        return;
    }
    // As QLabel draws a plain text, but only the part that can show, and a word too wide for a line broken.
    const QString shown = laidOutText();
    QPainter painter(this);
    drawFrame(&painter);
    const Qt::LayoutDirection direction = shown.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    int flags = int(QStyle::visualAlignment(direction, alignment())) | (wordWrap() ? Qt::TextWordWrap : 0);
    flags |= direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft;
    if (cutsText())
        drawCut(painter, shown, flags);
    else
        drawText(painter, textArea(), flags, shown);
}

void Label::drawCut(QPainter& painter, const QString& shown, int flags) const
{
    QRect area = textArea();
    // Wrapped, it fills the label from the top (centred, the middle of its lines would show), in the whole
    // lines the label has room for.
    if (flags & Qt::TextWordWrap) {
        flags = (flags & ~int(Qt::AlignVertical_Mask)) | Qt::AlignTop;
        const int lineSpacing = qMax(1, fontMetrics().lineSpacing());
        area.setHeight(qMax(lineSpacing, area.height() / lineSpacing * lineSpacing));
        painter.setClipRect(area, Qt::IntersectClip);
    }
    drawText(painter, area, flags, shown);
}

void Label::drawText(QPainter& painter, const QRect& area, int flags, const QString& shown) const
{
    if (!(flags & Qt::TextWordWrap) || !hasWordWiderThan(shown, area.width())) {
        style()->drawItemText(&painter, area, flags, palette(), isEnabled(), shown, foregroundRole());
        return;
    }
    QTextLayout layout;
    const qreal height = layOutAnywhere(layout, shown, font(), area.width(), flags, area.height()).height();
    // Aligned in the area as QLabel aligns its text; a text taller than the area shows its first lines.
    qreal top = area.top();
    if (height < area.height() && (flags & Qt::AlignBottom))
        top += area.height() - height;
    else if (height < area.height() && (flags & Qt::AlignVCenter))
        top += (area.height() - height) / 2;
    painter.save();
    painter.setClipRect(area, Qt::IntersectClip);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    layout.draw(&painter, QPointF(area.left(), top));
    painter.restore();
}

void Label::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    // Markup whose outside texts were cut for a smaller label shows more of them now.
    if (m_markupCut >= 0 && textFormat() == Qt::RichText && text() == m_markup &&
        budgetOf(fontMetrics(), textArea().size()) > m_markupCut)
        showMarkup();
}

QSize Label::cutSizeForWidth(int width) const
{
    // QLabel's own measure of a plain text (its sizeForWidth), of the part of the text that can show.
    const QFontMetrics metrics = fontMetrics();
    const QMargins margins = contentsMargins();
    if (minimumWidth() > 0)
        width = qMax(width, minimumWidth());
    int hextra = 2 * margin();
    int vextra = hextra;
    const int align = int(QStyle::visualAlignment(layoutDirection(), alignment()));
    int m = indent();
    if (m < 0 && frameWidth())
        m = metrics.horizontalAdvance(QLatin1Char('x')) - margin() * 2;
    if (m > 0) {
        if (align & (Qt::AlignLeft | Qt::AlignRight))
            hextra += m;
        if (align & (Qt::AlignTop | Qt::AlignBottom))
            vextra += m;
    }
    const int flags =
        (align & ~int(Qt::AlignVCenter | Qt::AlignHCenter)) | (wordWrap() ? Qt::TextWordWrap : 0);
    const bool tryWidth = width < 0 && wordWrap();
    if (tryWidth)
        width = qMin(metrics.averageCharWidth() * 80, maximumWidth());
    else if (width < 0)
        width = kOpenExtent;
    width -= hextra + margins.left() + margins.right();
    const auto bounds = [&](int w) {
        const QString part =
            visiblePart(text(), metrics, QSize(qBound(0, w, kOpenExtent), kOpenExtent), wordWrap());
        if (!wordWrap() || !hasWordWiderThan(part, w))
            return metrics.boundingRect(0, 0, w, kOpenExtent, flags, part);
        QTextLayout layout;
        const QSizeF size = layOutAnywhere(layout, part, font(), w, flags, kOpenExtent);
        return QRect(0, 0, qCeil(size.width()), qCeil(size.height()));
    };
    QRect br = bounds(width);
    if (tryWidth && br.height() < 4 * metrics.lineSpacing() && br.width() > width / 2)
        br = bounds(width / 2);
    if (tryWidth && br.height() < 2 * metrics.lineSpacing() && br.width() > width / 4)
        br = bounds(width / 4);
    // The part laid out may run past the box it was cut for: the label asks for no more than that box.
    br.setHeight(qMin(br.height(), kOpenExtent));
    if (!wordWrap())
        br.setWidth(qMin(br.width(), kOpenExtent));
    return QSize(br.width() + hextra + margins.left() + margins.right(),
                 br.height() + vextra + margins.top() + margins.bottom())
        .expandedTo(minimumSize());
}

QSize Label::sizeHint() const
{
    if (cutsAt(QSize(kOpenExtent, kOpenExtent)))
        return cutSizeForWidth(-1);
    // QLabel's first try for a wrapped text is a line of 80 average characters.
    const int tried = qMin(fontMetrics().averageCharWidth() * 80, maximumWidth()) - textExtra();
    if (wordWrap() && measuresItselfAt(QSize(qBound(0, tried, kOpenExtent), kOpenExtent)))
        return cutSizeForWidth(-1);
    return QLabel::sizeHint();
}

QSize Label::minimumSizeHint() const
{
    if (!cutsAt(QSize(kOpenExtent, kOpenExtent)))
        return QLabel::minimumSizeHint();
    const QSize hint = cutSizeForWidth(-1);
    return {cutSizeForWidth(0).width(), qMin(cutSizeForWidth(QWIDGETSIZE_MAX).height(), hint.height())};
}

int Label::heightForWidth(int width) const
{
    if (!cutsAt(QSize(qBound(0, width, kOpenExtent), kOpenExtent)) &&
        !measuresItselfAt(QSize(qBound(0, width - textExtra(), kOpenExtent), kOpenExtent)))
        return QLabel::heightForWidth(width);
    return cutSizeForWidth(width).height();
}

int Label::textExtra() const
{
    return width() - textArea().width();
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
