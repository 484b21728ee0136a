#pragma once

#include "Common/views/SuperViewController.h"
#include "platform/Photo.h"
#include "platform/TableView.h"
#include "service/worker/AddMaterialView.h"
#include "service/worker/DimmingLayer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QPushButton>

#include <functional>

class QLineEdit;
class SelectImagePartView;

// "完成维修": the worker's completion record of an order: photos of the finished work (the strip on top),
// the materials used (added one at a time in the material panel, deleted by a swipe) and the labour cost.
// "提交" checks the labour cost, hands the record to the finish block and leaves; the form sends nothing
// itself. A form opened with an earlier record (one whose sending failed) starts from it.
class WriteInfoViewController : public SuperViewController,
                                public TableViewDataSource,
                                public TableViewDelegate
{
    Q_OBJECT
public:
    struct Record
    {
        QList<Photo> images;  // sent as JPEG at quality 0.7
        QJsonArray materials; // entries of "materialName", "materialNumber", "materialPrice", "remark"
        QString money;        // the labour cost as typed
    };

    explicit WriteInfoViewController(QWidget* parent = nullptr);

    void setFinishBlock(std::function<void(const Record&)> block) { m_finishBlock = std::move(block); }
    // Set before the push: the form opens with this record's photos, materials and labour cost.
    void setDraft(const Record& record) { m_draft = record; }

    SelectImagePartView* selectImageView() const { return m_selectImageView; }
    QJsonArray materialArray() const { return m_materialArray; }
    AddMaterialView* addMaterialView() const { return m_addMaterialView; }
    QLineEdit* moneyField() const { return m_moneyField; }
    QPushButton* submitButton() const { return m_submitButton; }

    void showAddMaterialView();
    void hiddenAddMaterialView();
    void addMaterial(const QJsonObject& entry);
    void submitAction();

    // The text of a material row.
    static QString materialText(const QJsonObject& entry);

    // TableViewDataSource / TableViewDelegate
    int numberOfRowsInSection(TableView* tableView, int section) override;
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    bool canEditRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    void commitDeleteForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    qreal heightForHeaderInSection(TableView* tableView, int section) override;
    QWidget* viewForHeaderInSection(TableView* tableView, int section) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    void scrollViewWillBeginDragging(TableView* tableView) override;

protected:
    void viewDidLoad() override;

private:
    void updateHeadFrame();
    void closeMaterialPanel();

    std::function<void(const Record&)> m_finishBlock;
    Record m_draft;
    QJsonArray m_materialArray;
    SelectImagePartView* m_selectImageView = nullptr;
    QPointer<AddMaterialView> m_addMaterialView;
    QPointer<DimmingLayer> m_dimmingLayer;
    QLineEdit* m_moneyField = nullptr;
    QPushButton* m_submitButton = nullptr;
};
