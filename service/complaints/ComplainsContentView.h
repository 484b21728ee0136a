#pragma once

#include "service/shared/RequestHeadView.h"

#include <QLabel>

// The head of a complaint, consultation or other request as the resident sees it: when it was sent, its
// number, the text and the photos.
class ComplainsContentView : public RequestHeadView
{
    Q_OBJECT
public:
    explicit ComplainsContentView(QWidget* parent = nullptr);

    void updateWithInfo(const QJsonObject& info) override;

    QLabel* timeLabel() const { return m_timeLabel; }
    QLabel* typeLabel() const { return m_typeLabel; }

protected:
    enum class Reader { Resident, Staff };
    // The staff head puts the resident's name and phone between the lines above and the text.
    ComplainsContentView(Reader reader, QWidget* parent);
    // The text and photos; without photos the view ends `gapBelow` points under the text.
    void fillContent(const QJsonObject& info, int gapBelow);

    QLabel* m_timeLabel = nullptr;
    QLabel* m_typeLabel = nullptr;
};
