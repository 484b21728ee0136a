/*
 * A form that adds a maintained device, or modifies one when m_infoDic holds its row. viewDidLoad
 * stacks the rows, takes the estate from the session, requests the type list and, when editing,
 * prefills from the row. The choices live in m_typeCode, m_cycleCode, m_enableCode, m_personInfo
 * and m_courtInfo. Each is set through a setter that also retitles its button, and the action
 * sheets and person picker report back through these setters. submitAction checks type, name and
 * cycle, then sends an add or a modify, and each reply leaves the form its own way.
 */
#include "office/devices/AddDeviceViewController.h"

#include "Common/FunctionManager.h"
#include "Common/net/JsonReading.h"
#include "Common/net/NetDataManager.h"
#include "Common/session/ModelsManager.h"
#include "office/devices/DeviceChange.h"
#include "office/devices/DeviceCodes.h"
#include "platform/Alert.h"
#include "platform/Keyboard.h"
#include "platform/Label.h"
#include "platform/LineField.h"
#include "platform/NavigationController.h"
#include "platform/Palette.h"
#include "platform/ProgressHud.h"
#include "service/shared/PersonsListViewController.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// Each row is 44 high with a 10 gap, so row tops step by 54.
constexpr int kRowHeight = 44;
constexpr int kRowGap = 10;

QPushButton* rowButton(QWidget* parent)
{
    auto* button = new QPushButton(parent);
    QFont font = button->font();
    font.setPixelSize(15);
    button->setFont(font);
    // The look comes from the screen's one sheet.
    button->setProperty("formRow", true);
    return button;
}

// Fills the row format with "请选择" for a choice not yet made.
QString unsetTitle(const QString& format)
{
    return format.arg(QStringLiteral("请选择"));
}

// The staff home is an app screen; it is known here by its class name only.
Screen* staffHomeOn(NavigationController* nav)
{
    if (!nav)
        return nullptr;
    // The match is by meta-object class name, and the first matching screen in viewControllers
    // order wins.
    for (Screen* screen : nav->viewControllers()) {
        if (screen->inherits("AdminMainViewController"))
            return screen;
    }
    return nullptr;
}
} // namespace

AddDeviceViewController::AddDeviceViewController(QWidget* parent) : SuperViewController(parent) {}

void AddDeviceViewController::viewDidLoad()
{
    SuperViewController::viewDidLoad();
    // The sheet is set on the whole screen, so it styles every descendant button flagged formRow.
    setStyleSheet(Palette::sheet(
        QStringLiteral("QPushButton[formRow=\"true\"] { text-align: left; padding-left: "
                       "10px; color: @text; background: white; border: 1px solid @separator; }")));
    const int w = width();
    int y = kRowGap;
    // Returns the current top and then advances y. Rows land at 10, 64, 118, 172, 226 and 280,
    // leaving y at 334, so the submit button sits at 344.
    auto nextRow = [&y] {
        const int top = y;
        y += kRowHeight + kRowGap;
        return top;
    };

    m_deviceTypeBtn = rowButton(this);
    m_deviceTypeBtn->setGeometry(10, nextRow(), w - 20, kRowHeight);
    m_deviceTypeBtn->setText(unsetTitle(QStringLiteral("设备类型：%1")));
    connect(m_deviceTypeBtn, &QPushButton::clicked, this, &AddDeviceViewController::selectType);

    m_deviceNameField = new LineField(this);
    m_deviceNameField->setGeometry(10, nextRow(), w - 20, kRowHeight);
    m_deviceNameField->setPlaceholderText(QStringLiteral("请输入设备名"));
    QFont fieldFont = m_deviceNameField->font();
    fieldFont.setPixelSize(15);
    m_deviceNameField->setFont(fieldFont);
    m_deviceNameField->setStyleSheet(
        Palette::sheet(QStringLiteral("QLineEdit { padding-left: 10px; background: white; "
                                      "border: 1px solid @separator; }")));
    connect(m_deviceNameField, &QLineEdit::returnPressed, this, [] { Keyboard::endEditing(); });

    m_cycleBtn = rowButton(this);
    m_cycleBtn->setGeometry(10, nextRow(), w - 20, kRowHeight);
    m_cycleBtn->setText(unsetTitle(QStringLiteral("维护周期：%1")));
    connect(m_cycleBtn, &QPushButton::clicked, this, &AddDeviceViewController::selectCycle);

    m_workerBtn = rowButton(this);
    m_workerBtn->setGeometry(10, nextRow(), w - 20, kRowHeight);
    m_workerBtn->setText(unsetTitle(QStringLiteral("维护人：%1")));
    connect(m_workerBtn, &QPushButton::clicked, this, &AddDeviceViewController::selectPerson);

    m_courtBtn = rowButton(this);
    m_courtBtn->setGeometry(10, nextRow(), w - 20, kRowHeight);
    // The estate row ignores the mouse and has no handler; it only shows the estate.
    m_courtBtn->setAttribute(Qt::WA_TransparentForMouseEvents);

    const int enableY = nextRow();
    m_enableBgView = new Label(this);
    m_enableBgView->setGeometry(10, enableY, w - 20, kRowHeight);
    m_enableBgView->setStyleSheet(
        Palette::sheet(QStringLiteral("QLabel { background: white; border: 1px solid @separator; }")));
    m_enableBtn = rowButton(this);
    m_enableBtn->setGeometry(10, enableY, w - 20, kRowHeight);
    m_enableBtn->setText(unsetTitle(QStringLiteral("是否可用：%1")));
    connect(m_enableBtn, &QPushButton::clicked, this, &AddDeviceViewController::selectEnable);
    // The arrow ignores the mouse so that a click on it reaches the enable button below.
    m_enableArrow = new Label(QStringLiteral("›"), this);
    m_enableArrow->setGeometry(w - 30, enableY, 14, kRowHeight);
    m_enableArrow->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_submitBtn = new QPushButton(QStringLiteral("提交"), this);
    m_submitBtn->setGeometry(10, y + 10, w - 20, 44);
    QFont submitFont = m_submitBtn->font();
    submitFont.setPixelSize(17);
    m_submitBtn->setFont(submitFont);
    m_submitBtn->setStyleSheet(
        Palette::sheet(QStringLiteral("QPushButton { color: white; background: @blue; border: none; "
                                      "border-radius: 5px; }")));
    connect(m_submitBtn, &QPushButton::clicked, this, &AddDeviceViewController::submitAction);

    // A new device goes to the staff member's current estate; without a stored estate of that id, the
    // session's own id and name stand in.
    const WorkerInfo& worker = ModelsManager::sharedInstance()->workerInfo();
    if (const auto court = worker.currentCourt())
        setCourt(*court);
    else
        setCourt(CourtInfo{worker.courtId, worker.courtName});

    // Until this reply arrives, m_typeArray is empty and the type sheet offers no names.
    fetchMaintenceTypes();

    if (m_infoDic) {
        const QJsonObject& row = *m_infoDic;
        m_deviceNameField->setText(textOf(row.value(QStringLiteral("EquipmentName"))));
        // The change carries no name: an edited one would be dropped.
        m_deviceNameField->setReadOnly(true);
        m_deviceNameField->setStyleSheet(
            m_deviceNameField->styleSheet() +
            Palette::sheet(QStringLiteral(" QLineEdit { color: @textCaption; }")));
        // The cycle is applied only when the code is present and setCycleChoice finds it among the
        // entries.
        if (const std::optional<int> cycle = codeOf(row.value(QStringLiteral("MaintainCycleType"))))
            setCycleChoice(*cycle);
        // The type comes from the row even before the type list has loaded.
        setTypeChoice(intOf(row.value(QStringLiteral("EquipmentType"))),
                      textOf(row.value(QStringLiteral("EquipmentTypeName"))));
        const QString maintainerId = textOf(row.value(QStringLiteral("MaintainUserID")));
        // A maintainer is set only when the id reads as non-empty text.
        if (!maintainerId.isEmpty()) {
            setPerson(
                QJsonObject{{QStringLiteral("UserID"), row.value(QStringLiteral("MaintainUserID"))},
                            {QStringLiteral("UserName"), row.value(QStringLiteral("MaintainUserName"))}});
        }
        // The device's own estate replaces the session's only when the row has VillageID.
        if (row.contains(QStringLiteral("VillageID"))) {
            setCourt(CourtInfo{intOf(row.value(QStringLiteral("VillageID"))),
                               textOf(row.value(QStringLiteral("VillageName")))});
        }
        const QJsonValue state = row.value(QStringLiteral("EquipmentState"));
        bool known = false;
        for (const DeviceCodes::Entry& entry : DeviceCodes::enableEntries()) {
            if (codeOf(state) == entry.code) {
                setEnableChoice(entry.code, entry.name);
                known = true;
            }
        }
        // A state this app has no name for goes back as the device has it.
        if (!known)
            m_enableCode = intOf(state);
        setTitle(QStringLiteral("修改设备"));
    } else {
        // When adding, the enable row is hidden and the add request sends no enable state.
        m_enableBgView->hide();
        m_enableBtn->hide();
        m_enableArrow->hide();
        setTitle(QStringLiteral("添加设备"));
    }
}

void AddDeviceViewController::setCourt(const CourtInfo& court)
{
    m_courtInfo = court;
    m_courtBtn->setText(QStringLiteral("小区：%1").arg(court.courtName));
}

void AddDeviceViewController::setTypeChoice(qint64 code, const QString& name)
{
    m_typeCode = code;
    m_deviceTypeBtn->setText(QStringLiteral("设备类型：%1").arg(name));
}

// A code that matches no cycle entry changes nothing, so the previous choice and text stay.
void AddDeviceViewController::setCycleChoice(qint64 code)
{
    for (const DeviceCodes::Entry& entry : DeviceCodes::cycleEntries()) {
        if (entry.code == code) {
            m_cycleCode = code;
            m_cycleBtn->setText(QStringLiteral("维护周期：%1").arg(entry.name));
        }
    }
}

void AddDeviceViewController::setEnableChoice(qint64 code, const QString& name)
{
    m_enableCode = code;
    m_enableBtn->setText(QStringLiteral("是否可用：%1").arg(name));
}

void AddDeviceViewController::setPerson(const QJsonObject& person)
{
    // Only UserID and UserName are kept from the picked person.
    m_personInfo = QJsonObject{{QStringLiteral("UserID"), person.value(QStringLiteral("UserID"))},
                               {QStringLiteral("UserName"), person.value(QStringLiteral("UserName"))}};
    m_workerBtn->setText(QStringLiteral("维护人：%1").arg(textOf(person.value(QStringLiteral("UserName")))));
}

void AddDeviceViewController::fetchMaintenceTypes()
{
    NetDataManager::sharedInstance()->fetchMaintenceTypeWithCallBack(
        [self = QPointer(this)](const QJsonObject& reply) {
            if (self)
                self->fetchTypesBack(reply);
        });
}

void AddDeviceViewController::fetchTypesBack(const QJsonObject& reply)
{
    // A code of -2 opens login. Any other code but 1 shows the server's Result text, and the type
    // list stays as it was.
    const int code = FunctionManager::successCodeOf(reply);
    if (code == -2) {
        FunctionManager::sharedInstance()->goToLoginWithNav(navigationController());
        return;
    }
    if (code != 1) {
        ProgressHud::showError(textOf(reply.value(QStringLiteral("Result"))));
        return;
    }
    m_typeArray = arrayOf(reply.value(QStringLiteral("Data"))).value_or(QJsonArray());
}

void AddDeviceViewController::selectType()
{
    Keyboard::endEditing();
    QStringList names;
    // Names are in array order, so the sheet index maps straight back into m_typeArray in
    // actionSheetClicked.
    for (const QJsonValue& row : m_typeArray)
        names << textOf(objectOf(row).value_or(QJsonObject()).value(QStringLiteral("EquipmentTypeName")));
    m_currentPicker = Picker::Type;
    Alert::showActionSheet(QStringLiteral("设备类型"), QStringLiteral("取消"), names,
                           [self = QPointer(this)](int index) {
                               if (self)
                                   self->actionSheetClicked(Picker::Type, index);
                           });
}

void AddDeviceViewController::selectCycle()
{
    Keyboard::endEditing();
    QStringList names;
    for (const DeviceCodes::Entry& entry : DeviceCodes::cycleEntries())
        names << entry.name;
    m_currentPicker = Picker::Cycle;
    Alert::showActionSheet(QStringLiteral("请选择周期"), QStringLiteral("取消"), names,
                           [self = QPointer(this)](int index) {
                               if (self)
                                   self->actionSheetClicked(Picker::Cycle, index);
                           });
}

void AddDeviceViewController::selectEnable()
{
    Keyboard::endEditing();
    QStringList names;
    for (const DeviceCodes::Entry& entry : DeviceCodes::enableEntries())
        names << entry.name;
    m_currentPicker = Picker::Enable;
    Alert::showActionSheet(QStringLiteral("请选择是否可用"), QStringLiteral("取消"), names,
                           [self = QPointer(this)](int index) {
                               if (self)
                                   self->actionSheetClicked(Picker::Enable, index);
                           });
}

void AddDeviceViewController::actionSheetClicked(Picker picker, int index)
{
    // The last button ("取消") and anything outside the entries change nothing.
    switch (picker) {
    case Picker::Type:
        if (index >= 0 && index < m_typeArray.size()) {
            const QJsonObject row = objectOf(m_typeArray.at(index)).value_or(QJsonObject());
            setTypeChoice(intOf(row.value(QStringLiteral("EquipmentTypeID"))),
                          textOf(row.value(QStringLiteral("EquipmentTypeName"))));
        }
        break;
    case Picker::Cycle:
        if (index >= 0 && index < DeviceCodes::cycleEntries().size())
            setCycleChoice(DeviceCodes::cycleEntries().at(index).code);
        break;
    case Picker::Enable:
        if (index >= 0 && index < DeviceCodes::enableEntries().size()) {
            const DeviceCodes::Entry& entry = DeviceCodes::enableEntries().at(index);
            setEnableChoice(entry.code, entry.name);
        }
        break;
    case Picker::None:
        break;
    }
    // Every answer, including a cancel, clears the current picker.
    m_currentPicker = Picker::None;
}

void AddDeviceViewController::selectPerson()
{
    Keyboard::endEditing();
    auto* picker = new PersonsListViewController;
    // The chosen value is read as an object; a choice that is not an object yields empty UserID
    // and UserName.
    picker->setSelectBack([self = QPointer(this)](const QJsonValue& choice) {
        if (self)
            self->setPerson(choice.toObject());
    });
    if (NavigationController* nav = navigationController())
        nav->push(picker, true);
    else
        picker->deleteLater();
}

void AddDeviceViewController::submitAction()
{
    Keyboard::endEditing();
    // A negative code counts as not chosen. Type and cycle are required, and so is a non-empty
    // name.
    if (m_typeCode < 0) {
        ProgressHud::showError(QStringLiteral("请选择设备类型"));
        return;
    }
    if (m_deviceNameField->text().isEmpty()) {
        ProgressHud::showError(QStringLiteral("请输入设备名"));
        return;
    }
    if (m_cycleCode < 0) {
        ProgressHud::showError(QStringLiteral("请选择维护周期"));
        return;
    }
    ProgressHud::showBlocking(QStringLiteral("请稍候..."));
    // With no person picked, both values are Undefined.
    const QJsonValue userId =
        m_personInfo ? m_personInfo->value(QStringLiteral("UserID")) : QJsonValue::Undefined;
    const QJsonValue userName =
        m_personInfo ? m_personInfo->value(QStringLiteral("UserName")) : QJsonValue::Undefined;
    NetDataManager* net = NetDataManager::sharedInstance();
    // A modify sends the EquipmentID, the enable code and the estate, but not the name. An add
    // sends the name but no enable code.
    if (m_infoDic) {
        net->modifyMaintenceWithId(intOf(m_infoDic->value(QStringLiteral("EquipmentID"))), m_typeCode,
                                   m_cycleCode, userId, userName, m_enableCode, m_courtInfo.courtId,
                                   [self = QPointer(this)](const QJsonObject& reply) {
                                       if (self)
                                           self->modifyBack(reply);
                                   });
    } else {
        net->addMaintenceWithName(m_deviceNameField->text(), m_typeCode, m_cycleCode, userId, userName,
                                  m_courtInfo.courtId, [self = QPointer(this)](const QJsonObject& reply) {
                                      if (self)
                                          self->submitBack(reply);
                                  });
    }
}

void AddDeviceViewController::submitBack(const QJsonObject& reply)
{
    // DeviceChange decides on the reply and pops when it succeeded.
    DeviceChange::popOnSuccess(reply, navigationController());
}

void AddDeviceViewController::modifyBack(const QJsonObject& reply)
{
    // On failure DeviceChange has already handled the reply and the form stays open.
    if (!DeviceChange::succeeded(reply, navigationController()))
        return;
    NavigationController* nav = navigationController();
    if (!nav)
        return;
    // Back to the staff home, past the list and the detail; without one, the form still leaves so the
    // change cannot be sent twice.
    if (Screen* home = staffHomeOn(nav))
        nav->popTo(home, true);
    else
        nav->pop(true);
}
