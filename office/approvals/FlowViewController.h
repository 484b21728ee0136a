#pragma once

#include "Common/views/SuperViewController.h"
#include "platform/TableView.h"

#include <QFont>
#include <QJsonArray>
#include <QJsonObject>

#include <functional>

// "选择审批类型": the approval flows that the staff member's organisation offers. A tap hands the flow to the
// opener's callBack and goes back; the back button hands nothing back.
class FlowViewController : public SuperViewController, public TableViewDataSource, public TableViewDelegate
{
    Q_OBJECT
public:
    using CallBack = std::function<void(const QJsonObject& flow)>;
    // The height a text needs in the font, wrapped within the width.
    using Measurer = std::function<qreal(const QString& text, const QFont& font, int width)>;
    static constexpr int kTextInset = 38;

    explicit FlowViewController(QWidget* parent = nullptr);

    QJsonArray flowArray() const { return m_flowArray; }
    void setCallBack(CallBack block) { m_callBack = std::move(block); }
    void setMeasurer(Measurer measurer) { m_measurer = std::move(measurer); }

    void requestData();
    void requestDataBack(const QJsonObject& reply);

    int numberOfRowsInSection(TableView* tableView, int section) override;
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

    static QFont descriptionFont();
    static qreal measureText(const QString& text, const QFont& font, int width);

protected:
    void viewDidLoad() override;

private:
    QJsonArray m_flowArray;
    CallBack m_callBack;
    Measurer m_measurer = &FlowViewController::measureText;
};
