#pragma once

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include "platform/NavigationController.h"
class QLabel;
class QPushButton;

// The head of the approval detail: what was applied for (flow, title, applicant, content, state) and its
// photos, four thumbnails to a row. Its height follows the content on every fill.
class ApproveDetailHeadView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kThumbSide = 74;
    static constexpr int kThumbsPerRow = 4;

    explicit ApproveDetailHeadView(QWidget* parent = nullptr);

    QLabel* typeLabel() const { return m_typeLabel; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* nameLabel() const { return m_nameLabel; }
    QLabel* phoneLabel() const { return m_phoneLabel; }
    QLabel* descLabel() const { return m_descLabel; }
    QLabel* statusLabel() const { return m_statusLabel; }
    QLabel* imageView() const { return m_imageView; }
    QPushButton* callButton() const { return m_callButton; }

    QJsonObject dataInfo() const { return m_dataInfo; }
    QList<QPushButton*> imageArray() const { return m_imageArray; }
    NavigationController* navC() const { return m_navC; }
    void setNavC(NavigationController* nav) { m_navC = nav; }

    // Fills the head from an approval detail and sets its height; the thumbnails of an earlier fill go.
    void updateWithInfo(const QJsonObject& info);
    // Opens the photo viewer on the tapped thumbnail.
    void goToDetail(QPushButton* thumbnail);
    // Dials the applicant.
    void makeCall();

private:
    QLabel* m_imageView;
    QLabel* m_typeLabel;
    QLabel* m_titleLabel;
    QLabel* m_nameLabel;
    QLabel* m_phoneLabel;
    QPushButton* m_callButton;
    QLabel* m_statusLabel;
    QLabel* m_descLabel;
    QPointer<QWidget> m_photoStrip;
    QJsonObject m_dataInfo;
    QList<QPushButton*> m_imageArray;
    QList<QUrl> m_imageAddresses; // of the thumbnails, for the viewer's full photos
    QPointer<NavigationController> m_navC;
};
