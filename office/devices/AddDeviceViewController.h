#pragma once

#include "Common/session/CourtInfo.h"
#include "Common/views/SuperViewController.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

#include <optional>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Registers a new device ("添加设备") or changes a registered one ("修改设备", when infoDic is set before the
// form loads): type from the server's list, name, cycle, maintainer from the person picker and, when
// modifying, the device state. A new device goes to the staff member's current estate; a modified one
// keeps its own.
class AddDeviceViewController : public SuperViewController
{
    Q_OBJECT
public:
    explicit AddDeviceViewController(QWidget* parent = nullptr);

    bool isModifying() const { return m_infoDic.has_value(); }
    std::optional<QJsonObject> infoDic() const { return m_infoDic; }
    void setInfoDic(const QJsonObject& info) { m_infoDic = info; }

    const QJsonArray& typeArray() const { return m_typeArray; }
    std::optional<QJsonObject> personInfo() const { return m_personInfo; }
    CourtInfo courtInfo() const { return m_courtInfo; }
    // The chosen codes; type and cycle are negative while nothing is chosen.
    qint64 typeCode() const { return m_typeCode; }
    qint64 cycleCode() const { return m_cycleCode; }
    qint64 enableCode() const { return m_enableCode; }

    QPushButton* deviceTypeBtn() const { return m_deviceTypeBtn; }
    QPushButton* cycleBtn() const { return m_cycleBtn; }
    QPushButton* workerBtn() const { return m_workerBtn; }
    QPushButton* courtBtn() const { return m_courtBtn; }
    QPushButton* enableBtn() const { return m_enableBtn; }
    QLabel* enableBgView() const { return m_enableBgView; }
    QLineEdit* deviceNameField() const { return m_deviceNameField; }
    QPushButton* submitBtn() const { return m_submitBtn; }

    void fetchMaintenceTypes();
    void fetchTypesBack(const QJsonObject& reply);
    void selectType();
    void selectCycle();
    void selectEnable();
    void selectPerson();
    void submitAction();
    void submitBack(const QJsonObject& reply);
    void modifyBack(const QJsonObject& reply);

protected:
    void viewDidLoad() override;

private:
    enum class Picker { None, Type, Cycle, Enable };
    void actionSheetClicked(Picker picker, int index);
    void setTypeChoice(qint64 code, const QString& name);
    void setCycleChoice(qint64 code);
    void setEnableChoice(qint64 code, const QString& name);
    void setPerson(const QJsonObject& person);
    void setCourt(const CourtInfo& court);

    std::optional<QJsonObject> m_infoDic;
    QJsonArray m_typeArray;
    std::optional<QJsonObject> m_personInfo;
    CourtInfo m_courtInfo;
    qint64 m_typeCode = -1;
    qint64 m_cycleCode = -1;
    qint64 m_enableCode = -1;
    Picker m_currentPicker = Picker::None;

    QPointer<QPushButton> m_deviceTypeBtn;
    QPointer<QPushButton> m_cycleBtn;
    QPointer<QPushButton> m_workerBtn;
    QPointer<QPushButton> m_courtBtn;
    QPointer<QPushButton> m_enableBtn;
    QPointer<QLabel> m_enableBgView;
    QPointer<QLabel> m_enableArrow;
    QPointer<QLineEdit> m_deviceNameField;
    QPointer<QPushButton> m_submitBtn;
};
