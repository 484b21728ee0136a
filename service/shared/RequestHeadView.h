#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include "platform/NavigationController.h"
#include "service/shared/PhotoRow.h"

#include <QLabel>

class QPushButton;

// What the request detail screens need of a head view: fill it from a request record (first the list
// row, then the detail), after which its height is final; the stack on which it opens photo viewers.
// The base also lays out the fixed part shared by the head views: caption and value lines, the
// multi-line description, the background, and the photo row under the description.
class RequestHeadView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int lineHeight = 22;

    explicit RequestHeadView(QWidget* parent = nullptr);

    NavigationController* navC() const { return m_navC; }
    void setNavC(NavigationController* nav);

    virtual void updateWithInfo(const QJsonObject& info) = 0;
    QJsonObject infoDic() const { return m_info; }

    QLabel* contentLabel() const { return m_contentLabel; }
    QLabel* imageView() const { return m_imageView; }
    // The current photo row; nullptr while the record has no photos.
    PhotoRow* photoRow() const { return m_photoRow; }
    // The thumbnail buttons of the current photo row, in path order.
    QList<QPushButton*> imageArray() const;

protected:
    // A "caption：" line at the next free line; returns its value label.
    QLabel* addLine(const QString& caption);
    // A small button at the right end of the last line added.
    QPushButton* addLineButton(const QString& title);
    // The caption above the description and the description label itself, after the last line.
    void addContent(const QString& caption);
    // Fills the description, fits its height, lays the photo row of "ServicePic" and returns the height
    // the view has then; without photos the view ends `gapBelow` points under the description.
    int layContentAndPhotos(const QJsonObject& info, int gapBelow = 10);
    // Stretches the background to the final height.
    void finishHeight(int height);

    QJsonObject m_info;

private:
    QPointer<NavigationController> m_navC;
    QLabel* m_imageView = nullptr;
    QLabel* m_contentLabel = nullptr;
    QPointer<PhotoRow> m_photoRow;
    QLabel* m_lastLine = nullptr;
    int m_nextY = 8;
};
