#pragma once

#include "Common/views/SuperViewController.h"
#include "platform/TableView.h"

#include <QJsonArray>
#include <QJsonObject>

#include <functional>

class QPushButton;

// The interest fields ("关心领域"): every field the server offers, the chosen ones marked. "确定" hands the
// chosen entries back through callBackBlock; the back arrow drops the marks of this visit. The list of the
// last reply is kept in the user defaults, so a later visit shows it at once while a fresh one loads.
class InsterestListViewController : public SuperViewController,
                                    public TableViewDataSource,
                                    public TableViewDelegate
{
    Q_OBJECT
public:
    static inline const QString kCacheKey = QStringLiteral("insterestList");

    explicit InsterestListViewController(QWidget* parent = nullptr);

    QJsonArray dataArray() const { return m_dataArray; }
    void setDataArray(const QJsonArray& array) { m_dataArray = array; }
    // The chosen entries; the opener sets them before the push.
    QJsonArray selectArray() const { return m_selectArray; }
    void setSelectArray(const QJsonArray& array) { m_selectArray = array; }
    std::function<void(const QJsonArray&)> callBackBlock() const { return m_callBackBlock; }
    void setCallBackBlock(std::function<void(const QJsonArray&)> block)
    {
        m_callBackBlock = std::move(block);
    }

    QPushButton* rightButton() const { return m_rightButton; }

    void requestBack(const QJsonObject& reply);
    // True when an entry of selectArray has this "SpecialtyID".
    bool isSelect(qint64 specialtyId) const;
    void rightBtnCallback();

    int numberOfRowsInSection(TableView* tableView, int section) override;
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QJsonArray m_dataArray;
    QJsonArray m_selectArray;
    std::function<void(const QJsonArray&)> m_callBackBlock;
    QPushButton* m_rightButton = nullptr;
};
