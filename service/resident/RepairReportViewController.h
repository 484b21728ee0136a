#pragma once

#include "Common/views/SuperViewController.h"

#include "platform/DatePanel.h"
#include <QJsonArray>

#include <QPointer>

class PhotoGrid;
class PlaceholderTextView;
class QLabel;
class QPushButton;
class ScrollView;

// The resident's form for a new service request: the category, a description, up to nine photos and the
// time the resident asks for, sent as one multipart upload. A successful submission pops the form.
class RepairReportViewController : public SuperViewController
{
    Q_OBJECT
public:
    static constexpr int maxPhotos = 9;
    static constexpr int imageWidth = 74;

    explicit RepairReportViewController(QWidget* parent = nullptr);

    quint64 serviceType() const { return m_serviceType; }
    void setServiceType(quint64 type) { m_serviceType = type; }

    QJsonArray typeArray() const { return m_typeArray; }
    QLabel* addressLabel() const { return m_addressLabel; }
    QPushButton* typeButton() const { return m_typeButton; }
    // The chosen category (the type button's tag); negative while none is chosen.
    int typeTag() const { return m_typeTag; }
    QPushButton* timeButton() const { return m_timeButton; }
    PlaceholderTextView* textView() const { return m_textView; }
    QLabel* tipLabel() const { return m_tipLabel; }
    QPushButton* submitButton() const { return m_submitButton; }
    QString repairTime() const { return m_repairTime; }
    DatePanel* datePickerContentView() const { return m_datePanel; }
    ScrollView* scrollView() const { return m_scrollView; }
    // The photos: thumbnails and the add button, up to nine.
    PhotoGrid* photoGrid() const { return m_photoGrid; }

    void selectType();
    void selectTime();
    void submitAction();

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void chooseType(int index);
    void setTime(const QDateTime& dateTime);
    // Places the photo row and moves the submit button and the end of the content under it.
    void layoutPhotos();
    void submitBack(const QJsonObject& reply);

    quint64 m_serviceType = 0;
    QJsonArray m_typeArray;
    int m_typeTag = -1;
    QString m_repairTime;
    ScrollView* m_scrollView = nullptr;
    QLabel* m_addressLabel = nullptr;
    QPushButton* m_typeButton = nullptr;
    QPushButton* m_timeButton = nullptr;
    QLabel* m_textViewBg = nullptr;
    PlaceholderTextView* m_textView = nullptr;
    QLabel* m_tipLabel = nullptr;
    PhotoGrid* m_photoGrid = nullptr;
    QPushButton* m_submitButton = nullptr;
    QPointer<DatePanel> m_datePanel;
};
