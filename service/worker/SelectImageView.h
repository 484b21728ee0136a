#pragma once

#include "Common/views/PhotoGrid.h"
#include "platform/DatePanel.h"
#include "platform/Photo.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class PlaceholderTextView;
class QLabel;
class QPropertyAnimation;
class QPushButton;
class Screen;

// The arrival panel that slides up over the worker's order: the expected completion time (through the
// date panel), a remark and photos from the camera (9 at most), then "提交", which hands the record to the
// finish block and slides the panel away. The time is required; photos and remark are not. The panel is
// 420 points high and grows by a row while a third row of photos shows, so "提交" stays clear of them.
class SelectImageView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int panelHeight = 420;

    struct Record
    {
        QString time;        // "yyyy-MM-dd HH:mm"
        QString remark;      // as typed; empty when untouched
        QList<Photo> images; // in the order taken; sent as JPEG at quality 0.7
    };

    explicit SelectImageView(const QRect& frame, QWidget* parent = nullptr);

    Screen* vc() const { return m_vc; }
    void setVc(Screen* vc);
    void setFinishBlock(std::function<void(const Record&)> block) { m_finishBlock = std::move(block); }

    // Fills the panel with an earlier record (one whose sending failed), so it can be sent again.
    void restore(const Record& record);

    QString arriveTime() const { return m_arriveTime; }
    PlaceholderTextView* textView() const { return m_textView; }
    QPushButton* timeButton() const { return m_timeButton; }
    QPushButton* submitButton() const { return m_submitButton; }
    QLabel* hintLabel() const { return m_hintLabel; }
    PhotoGrid* grid() const { return m_grid; }
    QPushButton* addButton() const { return m_grid->addButton(); }
    QList<QPushButton*> imageArray() const { return m_grid->photoButtons(); }
    // The time sheet; nullptr until the time button was first tapped.
    DatePanel* datePickerContentView() const { return m_datePanel; }
    int imgY() const { return m_imgY; }

    // Slides up until the panel's bottom meets its parent's bottom.
    void show();
    // Slides down out of sight, then removes the panel.
    void hidden();

    void showImageSelect() { m_grid->showImageSelect(); }
    void selectTime();
    void submit();

private:
    void setTime(const QDateTime& dateTime);
    void updateImageArray();
    void placeBottom();
    void slideTo(int y, bool removeAtEnd);

    QString m_arriveTime;
    QPushButton* m_timeButton;
    PlaceholderTextView* m_textView;
    QLabel* m_hintLabel;
    PhotoGrid* m_grid;
    QPushButton* m_submitButton;
    QPointer<DatePanel> m_datePanel;
    QPointer<QPropertyAnimation> m_animation;
    QPointer<Screen> m_vc;
    std::function<void(const Record&)> m_finishBlock;
    int m_imgY = 0;
    bool m_shown = false;
};
