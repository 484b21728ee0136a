#pragma once

#include "Common/views/SuperViewController.h"

#include <QJsonArray>
#include <QPointer>

class PlaceholderTextView;
class QLabel;
class QPushButton;

// "我要投诉": a complaint of a type from the server's list of complaint types, with a free text. A
// successful submission ends the screen; a failed one keeps the type and the text.
class ComplaintsViewController : public SuperViewController
{
    Q_OBJECT
public:
    explicit ComplaintsViewController(QWidget* parent = nullptr);

    QJsonArray typeArray() const { return m_typeArray; }
    // Index of the chosen type in typeArray; -1 while none is chosen.
    int typeIndex() const { return m_typeIndex; }
    QPushButton* typeButton() const { return m_typeButton; }
    PlaceholderTextView* textView() const { return m_textView; }
    QPushButton* submitBtn() const { return m_submitBtn; }

    // The type sheet ("取消" last).
    void selectType();
    void submit();

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void chooseType(int index);
    void typesBack(const QJsonObject& reply);
    void submitBack(const QJsonObject& reply);

    QJsonArray m_typeArray;
    int m_typeIndex = -1;
    QLabel* m_textViewBg = nullptr;
    QPushButton* m_typeButton = nullptr;
    PlaceholderTextView* m_textView = nullptr;
    QPushButton* m_submitBtn = nullptr;
};
