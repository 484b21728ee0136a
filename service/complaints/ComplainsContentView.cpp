/*
 * Lays out the head of a request's detail: the submission time, a second line, then the text and
 * the photos. The resident constructor adds the content itself, while the Reader constructor
 * leaves it to a subclass, so that lines can be added above it. fillContent sets the final height
 * from the content's layout.
 */
#include "service/complaints/ComplainsContentView.h"

#include "Common/net/JsonReading.h"

// Delegates first, so the content comes after the time and number lines.
ComplainsContentView::ComplainsContentView(QWidget* parent) : ComplainsContentView(Reader::Resident, parent)
{
    addContent(QStringLiteral("内容"));
}

ComplainsContentView::ComplainsContentView(Reader reader, QWidget* parent) : RequestHeadView(parent)
{
    m_timeLabel = addLine(QStringLiteral("提交时间"));
    // For residents the second line shows the request's ServiceID; staff subclasses fill it with
    // the address.
    m_typeLabel = addLine(reader == Reader::Resident ? QStringLiteral("单号") : QStringLiteral("地址"));
}

void ComplainsContentView::updateWithInfo(const QJsonObject& info)
{
    m_info = info;
    m_timeLabel->setText(textOf(info.value(QLatin1String("UserSubmitTime"))));
    m_typeLabel->setText(QString::number(intOf(info.value(QLatin1String("ServiceID")))));
    fillContent(info, 13);
}

void ComplainsContentView::fillContent(const QJsonObject& info, int gapBelow)
{
    // The height is fixed only after the content and photos are laid out, so this must come after
    // every line is added.
    finishHeight(layContentAndPhotos(info, gapBelow));
}
