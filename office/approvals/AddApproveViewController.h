#pragma once

#include "Common/views/PhotoGrid.h"
#include "Common/views/PlaceholderTextView.h"
#include "Common/views/SuperViewController.h"

#include <QJsonObject>
#include <QPointer>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// "发起审批": the flow (through the flow picker), a title, a content text and up to nine photos; "提交" sends
// the approval and goes back to the list of one's own approvals. A failure keeps everything entered.
class AddApproveViewController : public SuperViewController
{
    Q_OBJECT
public:
    static constexpr int kMaxImageNum = 9;
    static constexpr int kImageWidth = 74;

    explicit AddApproveViewController(QWidget* parent = nullptr);

    QLineEdit* textField() const { return m_textField; }
    QPushButton* typeButton() const { return m_typeButton; }
    QLabel* textViewBg() const { return m_textViewBg; }
    PlaceholderTextView* textView() const { return m_textView; }
    PhotoGrid* photoGrid() const { return m_grid; }
    QPushButton* submitBtn() const { return m_submitBtn; }
    QPushButton* rightButton() const { return m_rightButton; }
    QJsonObject flowDic() const { return m_flowDic; }

    // Opens the flow picker; the chosen flow shows on the type button.
    void selectType();
    virtual void submitAction();
    void submitBack(const QJsonObject& reply);

protected:
    void viewDidLoad() override;
    void placeSubmitButton();
    // True when the form may be sent (the messages are shown otherwise).
    bool validate();

    QPointer<QLineEdit> m_textField;
    QPointer<QPushButton> m_typeButton;
    QPointer<QLabel> m_textViewBg;
    QPointer<PlaceholderTextView> m_textView;
    QPointer<PhotoGrid> m_grid;
    QPointer<QPushButton> m_submitBtn;
    QPointer<QPushButton> m_rightButton;
    QJsonObject m_flowDic;
};
