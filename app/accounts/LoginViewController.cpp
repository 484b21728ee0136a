/*
 * Runs the sign-in screen for both user types. viewDidLoad builds the form in code and fills it
 * from the session held by ModelsManager. loginAction checks the number and password and sends
 * them, with the chosen type, to NetDataManager. The reply returns to loginBack through a guarded
 * callback, which checks the code and the user type, reopens the local database, records the type
 * and hands over to residentBuild or staffBuild. Those fill the shared UserInfo or WorkerInfo in
 * place, save it through SQLiteManager, and either post "goToMainVC" or push the house or estate
 * picker, which ends the sign-in. Button selection lives in a dynamic "selected" property that the
 * style sheets read, so every change goes through setSelected.
 */
#include "app/accounts/LoginViewController.h"

#include "Common/FunctionManager.h"
#include "Common/net/CallbackRequest.h"
#include "Common/net/JsonReading.h"
#include "Common/net/NetDataManager.h"
#include "Common/session/ModelsManager.h"
#include "Common/session/SQLiteManager.h"
#include "app/accounts/CourtListViewController.h"
#include "app/accounts/FindPasswordViewController.h"
#include "app/accounts/HousesListViewController.h"
#include "app/accounts/RegisterViewController.h"
#include "platform/Alert.h"
#include "platform/CredentialStore.h"
#include "platform/Images.h"
#include "platform/Keyboard.h"
#include "platform/Label.h"
#include "platform/LineField.h"
#include "platform/NavigationController.h"
#include "platform/NotificationCenter.h"
#include "platform/Palette.h"
#include "platform/ProgressHud.h"
#include "platform/UserDefaults.h"

#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>

namespace {
// The same category name is used in ModifyPasswordViewController.cpp, so both screens log under
// one filter.
Q_LOGGING_CATEGORY(lcLogin, "kestrune.app")

const QString kLoginUserTypeKey = QStringLiteral("loginUserType");
// Posted in two places: by the single-house resident path in residentBuild, and by the estate
// callback in staffBuild once an estate is picked.
const QString kGoToMainVC = QStringLiteral("goToMainVC");
// Kept as a constant so the login callback can tell whether the overlay still showing is the one
// loginAction raised. It compares both state and text before dismissing, so it leaves any other
// overlay alone.
const QString kBusyText = QStringLiteral("登录中,请稍候...");
// The dynamic property that the style-sheet selector QPushButton[selected="true"] matches, and
// that isSelected reads back.
constexpr const char* kSelectedKey = "selected";

QString key(const char* text)
{
    // The JSON keys below are all plain ASCII, so the Latin-1 conversion keeps them as written.
    return QString::fromLatin1(text);
}

// Each field gets a leading icon, a 15 px font, a clear button, no macOS focus rectangle and a
// palette-resolved sheet. The border mark is set here, before viewDidLoad calls setTXBorder.
QLineEdit* makeField(QWidget* parent, const QRect& frame, const QString& placeholder, const QString& icon)
{
    auto* field = new LineField(parent);
    field->setGeometry(frame);
    field->setPlaceholderText(placeholder);
    field->addAction(iconNamed(icon), QLineEdit::LeadingPosition);
    QFont font = field->font();
    font.setPixelSize(15);
    field->setFont(font);
    field->setClearButtonEnabled(true);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    field->setStyleSheet(Palette::sheet(
        QStringLiteral("background: white; border-radius: 4px; padding-left: 2px; color: @text;")));
    SuperViewController::markForBorder(field);
    return field;
}

// Only the title, geometry and pointing-hand cursor are set; every caller applies its own style
// sheet afterwards.
QPushButton* makeButton(QWidget* parent, const QRect& frame, const QString& title)
{
    auto* button = new QPushButton(title, parent);
    button->setGeometry(frame);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}
} // namespace

LoginViewController::LoginViewController(QWidget* parent) : SuperViewController(parent) {}

LoginViewController::~LoginViewController() = default;

bool LoginViewController::isSelected(const QAbstractButton* button)
{
    // A null button, or one whose property was never set, reads as false because an invalid
    // QVariant converts to false.
    return button && button->property(kSelectedKey).toBool();
}

void LoginViewController::setSelected(QAbstractButton* button, bool selected)
{
    if (!button)
        return;
    button->setProperty(kSelectedKey, selected);
    // The look follows the property through the style sheet.
    button->style()->unpolish(button);
    button->style()->polish(button);
    button->update();
}

void LoginViewController::setHiddenBackBtn(bool hidden)
{
    // May be called before the view exists; the flag is then applied by viewDidLoad. Setting it
    // back to false does not restore a removed back button.
    m_hiddenBackBtn = hidden;
    if (isViewLoaded())
        applyHiddenBackBtn();
}

void LoginViewController::applyHiddenBackBtn()
{
    // Only removes the button; a false flag leaves whatever the base screen put there.
    if (m_hiddenBackBtn)
        navigationItem()->setLeftBarButton(nullptr);
}

void LoginViewController::viewDidLoad()
{
    SuperViewController::viewDidLoad();
    setTitle(QStringLiteral("登录"));
    // A screen shown earlier may have hidden the bar; it is shown again, animated, so the title
    // and back button appear.
    if (NavigationController* nav = navigationController(); nav && nav->isNavigationBarHidden())
        nav->setNavigationBarHidden(false, true);

    // The form must exist before setTXBorder and prefillFromSession, both of which act on its
    // widgets.
    buildForm();
    setTXBorder();
    setAutoKeyBoard(true);

    prefillFromSession();

    const qint64 stored = UserDefaults::standard().integerForKey(kLoginUserTypeKey);
    // A missing key reads as 0 and means resident. For example, a stored 2 selects staff, lighting
    // the admin button and clearing the owner button. Any stored value other than 10 lights the
    // admin button, because only the resident test is made.
    m_loginUserType = stored == 0 ? kResident : quint64(stored);
    const bool resident = m_loginUserType == kResident;
    setSelected(m_buttonOwner, resident);
    setSelected(m_buttonAdmin, !resident);

    // Runs last, so a flag set before loading takes effect once the navigation item exists.
    applyHiddenBackBtn();
}

void LoginViewController::buildForm()
{
    auto* logo = new Label(this);
    logo->setPixmap(imageNamed(QStringLiteral("login_logo")));
    logo->setAlignment(Qt::AlignCenter);
    // The layout uses fixed coordinates for a 320-point-wide screen: a 20-point margin on each
    // side and 280-point-wide controls.
    logo->setGeometry(128, 22, 64, 64);

    auto* name = new Label(QStringLiteral("Kestrune 物业"), this);
    QFont nameFont = name->font();
    nameFont.setPixelSize(18);
    nameFont.setBold(true);
    name->setFont(nameFont);
    name->setAlignment(Qt::AlignCenter);
    Palette::setTextColor(name, Palette::kText);
    name->setGeometry(20, 92, 280, 26);

    // The type choice: two halves of one rounded bar.
    const QString typeSheet = Palette::sheet(
        QStringLiteral("QPushButton { background: white; color: @textVersion; border: 1px solid @separator;"
                       " font-size: 15px; %1 }"
                       "QPushButton[selected=\"true\"] { background: @ink; color: white;"
                       " border-color: @ink; }"));
    // The two 140-wide halves sit at x 20 and x 160, so they meet in the middle. The %1 in the
    // shared sheet takes each half's outer corner radii only, leaving the meeting edges square.
    m_buttonOwner = makeButton(this, QRect(20, 134, 140, 36), QStringLiteral("业主"));
    m_buttonOwner->setStyleSheet(
        typeSheet.arg(QStringLiteral("border-top-left-radius: 5px; border-bottom-left-radius: 5px;")));
    m_buttonAdmin = makeButton(this, QRect(160, 134, 140, 36), QStringLiteral("物业员工"));
    m_buttonAdmin->setStyleSheet(
        typeSheet.arg(QStringLiteral("border-top-right-radius: 5px; border-bottom-right-radius: 5px;")));
    // Both buttons go through selectUserType with themselves as sender, which keeps the pair
    // exclusive.
    connect(m_buttonOwner, &QPushButton::clicked, this, [this] { selectUserType(m_buttonOwner); });
    connect(m_buttonAdmin, &QPushButton::clicked, this, [this] { selectUserType(m_buttonAdmin); });

    m_phoneField = makeField(this, QRect(20, 186, 280, 44), QStringLiteral("请输入手机号"),
                             QStringLiteral("login_phone"));
    m_phoneField->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_passField =
        makeField(this, QRect(20, 240, 280, 44), QStringLiteral("请输入密码"), QStringLiteral("login_lock"));
    m_passField->setEchoMode(QLineEdit::Password);
    m_passField->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    connect(m_phoneField, &QLineEdit::returnPressed, this, [this] { textFieldShouldReturn(m_phoneField); });
    connect(m_passField, &QLineEdit::returnPressed, this, [this] { textFieldShouldReturn(m_passField); });

    m_rememberPassBtn = makeButton(this, QRect(20, 292, 120, 30), QStringLiteral(" 记住密码"));
    m_rememberPassBtn->setIconSize(QSize(16, 16));
    m_rememberPassBtn->setStyleSheet(Palette::sheet(QStringLiteral(
        "QPushButton { background: transparent; border: none; color: @textLink; font-size: 14px;"
        " text-align: left; }")));
    connect(m_rememberPassBtn, &QPushButton::clicked, this, &LoginViewController::savePassword);
    // Starts off here; prefillFromSession, run next by viewDidLoad, sets the state the session
    // remembers.
    setSelected(m_rememberPassBtn, false);
    m_rememberPassBtn->setIcon(iconNamed(QStringLiteral("login_check_off")));

    m_forgotPassBtn = makeButton(this, QRect(180, 292, 120, 30), QStringLiteral("忘记密码?"));
    m_forgotPassBtn->setStyleSheet(Palette::sheet(QStringLiteral(
        "QPushButton { background: transparent; border: none; color: @textLink; font-size: 14px;"
        " text-align: right; }")));
    connect(m_forgotPassBtn, &QPushButton::clicked, this, &LoginViewController::forgotPass);

    // Corner radius 5, contents clipped to it (a style-sheet border radius clips the background).
    m_loginBtn = makeButton(this, QRect(20, 338, 280, 44), QStringLiteral("登录"));
    m_loginBtn->setStyleSheet(Palette::sheet(
        QStringLiteral("QPushButton { background: @ink; color: white; border: none; border-radius: 5px;"
                       " font-size: 17px; }"
                       "QPushButton:pressed { background: @inkPressed; }")));
    connect(m_loginBtn, &QPushButton::clicked, this, &LoginViewController::loginAction);
    Keyboard::setReturnKeySubmits(m_passField, m_loginBtn);

    m_registeBtn = makeButton(this, QRect(20, 394, 280, 44), QStringLiteral("注册新账号"));
    m_registeBtn->setStyleSheet(
        Palette::sheet(QStringLiteral("QPushButton { background: white; color: @ink; border: 1px solid @ink;"
                                      " border-radius: 5px; font-size: 17px; }"
                                      "QPushButton:pressed { background: @inkPressedLight; }")));
    connect(m_registeBtn, &QPushButton::clicked, this, &LoginViewController::registeAction);
}

// The number is filled only when the session's type matches a non-empty id. For example, a staff
// session with an empty workerId leaves the field blank and the switch off. The password is filled
// only when that record asked to be remembered.
void LoginViewController::prefillFromSession()
{
    ModelsManager* models = ModelsManager::sharedInstance();
    bool remember = false;
    if (models->userType() == kResident && !models->userInfo().userId.isEmpty()) {
        remember = models->userInfo().rememberPass;
        m_phoneField->setText(models->userInfo().userId);
    } else if (models->userType() == kStaff && !models->workerInfo().workerId.isEmpty()) {
        remember = models->workerInfo().rememberPass;
        m_phoneField->setText(models->workerInfo().workerId);
    }
    setSelected(m_rememberPassBtn, remember);
    m_rememberPassBtn->setIcon(
        iconNamed(remember ? QStringLiteral("login_check_on") : QStringLiteral("login_check_off")));
    if (remember)
        m_passField->setText(rememberedPassword());
}

QString LoginViewController::rememberedPassword() const
{
    ModelsManager* models = ModelsManager::sharedInstance();
    // The password is chosen by the session's user type, not the screen's choice. Any type other
    // than resident yields the worker's password.
    return models->userType() == kResident ? models->userInfo().password : models->workerInfo().password;
}

void LoginViewController::selectUserType(QAbstractButton* sender)
{
    // Any sender other than the admin button counts as resident.
    if (!sender)
        return;
    setSelected(sender, true);
    if (sender == m_buttonAdmin) {
        setSelected(m_buttonOwner, false);
        m_loginUserType = kStaff;
    } else {
        setSelected(m_buttonAdmin, false);
        m_loginUserType = kResident;
    }
    // The remembered password is the session's user type's, whichever type was just chosen.
    if (isSelected(m_rememberPassBtn) && m_passField->text().isEmpty())
        m_passField->setText(rememberedPassword());
}

void LoginViewController::savePassword()
{
    // Flips only the on-screen state. It is read at sign-in, when residentBuild or staffBuild copy
    // it into the record's rememberPass.
    const bool on = !isSelected(m_rememberPassBtn);
    setSelected(m_rememberPassBtn, on);
    m_rememberPassBtn->setIcon(
        iconNamed(on ? QStringLiteral("login_check_on") : QStringLiteral("login_check_off")));
}

void LoginViewController::registeAction()
{
    // Without a navigation controller the tap does nothing.
    if (NavigationController* nav = navigationController())
        nav->push(new RegisterViewController, true);
}

void LoginViewController::forgotPass()
{
    if (NavigationController* nav = navigationController())
        nav->push(new FindPasswordViewController, true);
}

bool LoginViewController::textFieldShouldReturn(QLineEdit* textField)
{
    // Always returns true. Return on the number moves focus to the password; Return anywhere else
    // closes the keyboard.
    if (textField == m_phoneField)
        m_passField->setFocus(Qt::OtherFocusReason);
    else
        closeKeyboard();
    return true;
}

void LoginViewController::mousePressEvent(QMouseEvent* event)
{
    // Taken here so that the release comes back to this screen.
    event->accept();
}

void LoginViewController::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // Accepted so the event goes no further; then any open field loses focus.
    closeKeyboard();
}

void LoginViewController::closeKeyboard()
{
    // Focus is cleared only from a field that has it, then editing is ended for the whole screen.
    for (QLineEdit* field : {m_phoneField, m_passField}) {
        if (field && field->hasFocus())
            field->clearFocus();
    }
    Keyboard::endEditing();
}

void LoginViewController::loginAction()
{
    const QString phone = m_phoneField->text();
    const QString pass = m_passField->text();
    // The number first: with both wrong only its message shows.
    if (!FunctionManager::validatePhone(phone)) {
        ProgressHud::showError(QStringLiteral("请输入正确的手机号"));
        return;
    }
    if (!FunctionManager::validatePassword(pass)) {
        ProgressHud::showError(QStringLiteral("请输入正确的密码"));
        return;
    }
    // The blocking overlay stays until loginBack or one of the build paths replaces it with an
    // error or dismisses it.
    ProgressHud::showBlocking(kBusyText);
    NetDataManager::sharedInstance()->loginWithUserName(
        phone, pass, m_loginUserType, [self = QPointer(this)](const QJsonObject& reply) {
            if (self) {
                self->loginBack(reply);
                return;
            }
            // The screen went away under the blocking overlay: take the overlay down with it.
            if (ProgressHud::state() == ProgressHud::State::BusyBlocking && ProgressHud::text() == kBusyText)
                ProgressHud::dismiss();
        });
    // The keyboard closes right after the request is sent, without waiting for the reply.
    closeKeyboard();
}

void LoginViewController::loginBack(const QJsonObject& reply)
{
    const int code = FunctionManager::successCodeOf(reply);
    const QString result = textOf(reply.value(QStringLiteral("Result")));
    // A code of -2 hands the navigation to FunctionManager::goToLoginWithNav. Any code other than
    // 1 shows the reply's Result text as the error.
    if (code == -2) {
        FunctionManager::sharedInstance()->goToLoginWithNav(navigationController());
        return;
    }
    if (code != 1) {
        ProgressHud::showError(result);
        return;
    }

    // A missing or non-object Data becomes an empty object, so UserType reads 0 and falls into the
    // unknown-type branch below.
    const QJsonObject data = objectOf(reply.value(QStringLiteral("Data"))).value_or(QJsonObject());
    const qint64 userType = codeOf(data.value(QStringLiteral("UserType"))).value_or(0);
    // A type this app does not know cannot be signed in; treat it as a failed sign-in, changing nothing.
    if (userType != qint64(kResident) && userType != qint64(kStaff)) {
        qCWarning(lcLogin) << "sign-in reply with an unknown user type" << userType;
        ProgressHud::showError(result.isEmpty() ? QStringLiteral("数据返回有误") : result);
        return;
    }

    SQLiteManager* store = SQLiteManager::sharedInstance();
    // The database is closed and initialised again before anything is written, so every save that
    // follows goes to the reopened store.
    store->closeDB();
    store->initDatabase();

    // Persisted so the next viewDidLoad preselects this type. It is also set on ModelsManager so
    // rememberedPassword and prefill follow it.
    UserDefaults::standard().setInteger(kLoginUserTypeKey, userType);
    UserDefaults::standard().synchronize();
    ModelsManager::sharedInstance()->setUserType(quint64(userType));

    if (userType == qint64(kStaff)) {
        staffBuild(reply, data);
    } else {
        residentBuild(reply, data);
    }
}

// Writes straight into the shared UserInfo by reference. The in-memory record and the house list
// are updated before the house count is checked, so they change even when no house is found and
// nothing is saved.
void LoginViewController::residentBuild(const QJsonObject& reply, const QJsonObject& data)
{
    ModelsManager* models = ModelsManager::sharedInstance();
    UserInfo& user = models->userInfo();
    user.dbId = intOf(data.value(key("RowID")));
    user.isLogin = true;
    user.userId = textOf(data.value(key("UserID")));
    user.password = textOf(data.value(key("UserPwd")));
    user.photo = textOf(data.value(key("UserPic")));
    user.sexType = smallIntOf(data.value(key("UserSex")));
    user.name = textOf(data.value(key("UserName")));
    user.session = textOf(reply.value(key("Session")));
    user.rememberPass = isSelected(m_rememberPassBtn);
    user.age = smallIntOf(data.value(key("UserAge")));
    user.qq = textOf(data.value(key("UserQQ")));
    user.weChat = textOf(data.value(key("UserWeChat")));
    user.job = textOf(data.value(key("UserJob")));
    user.departId = intOf(data.value(key("UserDepartID")));
    user.duty = textOf(data.value(key("UserDuty")));
    user.isExamYL = boolOf(data.value(key("isExamYL")));
    user.isExamYH = boolOf(data.value(key("isExamYH")));
    // When Specialty is not an array, interestArray keeps its previous value.
    if (const auto interests = arrayOf(data.value(key("Specialty"))))
        user.interestArray = *interests;
    // A negative UserType is clamped to 0 before the unsigned conversion.
    user.userType = quint64(qMax<qint64>(0, intOf(data.value(key("UserType")))));
    user.phone = textOf(data.value(key("UserTel")));
    user.salary = intOf(data.value(key("UserWage")));

    QList<HouseInfo> houses;
    if (const auto owned = arrayOf(data.value(key("OwnerList")))) {
        houses.reserve(owned->size());
        for (const QJsonValue& element : *owned) {
            // A non-object element still adds a HouseInfo, read from an empty object.
            const QJsonObject row = objectOf(element).value_or(QJsonObject());
            HouseInfo house;
            house.organizationName = textOf(row.value(key("OrganizationName")));
            house.floorId = intOf(row.value(key("LYID")));
            house.floorName = textOf(row.value(key("HXName")));
            house.houseId = intOf(row.value(key("HouseID")));
            house.houseNo = textOf(row.value(key("HouseNO")));
            house.userId = textOf(row.value(key("OwnerCellPhone")));
            // The house's phone is the owner's mobile number, the same value as userId.
            house.phone = house.userId;
            house.unitId = intOf(row.value(key("DYID")));
            house.unitName = textOf(row.value(key("UnitName")));
            house.organizationId = intOf(row.value(key("OrganizationID")));
            house.courtId = intOf(row.value(key("VillageID")));
            house.courtName = textOf(row.value(key("VillageName")));
            house.canEditHouseOwner = intOf(row.value(key("OwnerRole")));
            houses.append(house);
        }
    }
    models->setHousesArray(houses);

    if (houses.isEmpty()) {
        // The message takes the place of the busy overlay; the record is not saved.
        ProgressHud::showError(QStringLiteral("没有小区信息，请联系小区物业"));
        return;
    }
    // A single house becomes current at once. The record is saved, the overlay is dismissed, the
    // keychain is checked, and the notification ends the sign-in.
    if (houses.size() == 1) {
        user.currentHouseId = houses.first().houseId;
        user.currentCourtId = houses.first().courtId;
        SQLiteManager::sharedInstance()->saveUser(user);
        ProgressHud::dismiss();
        // Checked after saveUser, because it reads back what the save wrote.
        tellIfSessionNotKept(SQLiteManager::kTableUser, user.session);
        NotificationCenter::defaultCenter().post(kGoToMainVC);
        return;
    }
    // Several houses: the house list saves the record once one is chosen.
    ProgressHud::dismiss();
    // The overlay is already gone, so without a navigation controller the resident stays on this
    // screen.
    if (NavigationController* nav = navigationController())
        nav->push(new HousesListViewController, true);
}

void LoginViewController::tellIfSessionNotKept(const QString& table, const QString& session)
{
    // The store only logs a refused write; without the session a restart silently lands on the login
    // screen, so say so now.
    const CredentialStore::Result stored =
        CredentialStore::shared().read(SQLiteManager::credentialKey(table, QStringLiteral("session")));
    // With an empty session, a successful read or a missing entry both count as kept. Otherwise
    // the stored value must match exactly: a saved "abc" read back as "abc" passes, while a failed
    // read logs its error and raises the alert.
    const bool kept = session.isEmpty() ? stored.ok || stored.notFound : stored.ok && stored.value == session;
    if (kept)
        return;
    qCWarning(lcLogin) << "the keychain did not keep the session:" << stored.error;
    Alert::showAlert(QString(), kSessionNotKeptMessage, QStringLiteral("确定"), {});
}

void LoginViewController::staffBuild(const QJsonObject& reply, const QJsonObject& data)
{
    ModelsManager* models = ModelsManager::sharedInstance();
    WorkerInfo& worker = models->workerInfo();
    // Captured before the id is overwritten; a sign-in with the same id keeps the chosen estate
    // and the estate list.
    const QString previousWorkerId = worker.workerId;
    worker.dbId = intOf(data.value(key("RowID")));
    worker.isLogin = true;
    worker.workerId = textOf(data.value(key("UserID")));
    worker.name = textOf(data.value(key("UserName")));
    worker.password = textOf(data.value(key("UserPwd")));
    worker.departId = intOf(data.value(key("UserDepartID")));
    worker.rememberPass = isSelected(m_rememberPassBtn);
    worker.qq = textOf(data.value(key("UserQQ")));
    worker.weChat = textOf(data.value(key("UserWeChat")));
    worker.phone = textOf(data.value(key("UserTel")));
    worker.organizationId = intOf(data.value(key("OrganizationID")));
    worker.session = textOf(reply.value(key("Session")));

    // Another account's estates (and its current estate) are not this account's to pick from.
    if (worker.workerId != previousWorkerId) {
        worker.courtId = 0;
        worker.courtName = QString();
        models->setCourtsArray({});
    }

    // On disk the record counts as signed in only once an estate is chosen: a restart during the choice
    // opens the login screen, not a staff home with an estate that was never picked.
    WorkerInfo stored = worker;
    stored.isLogin = false;
    // Only the copy on disk has isLogin cleared; the shared record keeps true for this run.
    SQLiteManager::sharedInstance()->saveWorker(stored);

    QList<ModuleInfo> modules;
    if (const auto granted = arrayOf(data.value(key("ModuleList")))) {
        modules.reserve(granted->size());
        for (const QJsonValue& element : *granted) {
            const QJsonObject row = objectOf(element).value_or(QJsonObject());
            ModuleInfo module;
            module.moduleId = intOf(row.value(key("RowID")));
            module.moduleName = textOf(row.value(key("ModuleName")));
            modules.append(module);
        }
    }
    models->setModuleArray(modules);
    // Modules are set in memory and saved before the picker appears, whichever estate is chosen.
    SQLiteManager::sharedInstance()->saveModule(modules);

    auto* picker = new CourtListViewController;
    // The callback uses nothing of this screen, only the shared WorkerInfo, so it still works
    // after the login screen is gone.
    picker->setSelectBack([](const CourtInfo& court) {
        WorkerInfo& chosen = ModelsManager::sharedInstance()->workerInfo();
        chosen.courtId = court.courtId;
        chosen.isLogin = true;
        SQLiteManager::sharedInstance()->saveWorker(chosen);
        // Run after saveWorker, which has just written the session to be read back.
        tellIfSessionNotKept(SQLiteManager::kTableWorker, chosen.session);
        NotificationCenter::defaultCenter().post(kGoToMainVC);
    });
    // Dismissed before the push: the picker may put up its own overlay while it loads.
    ProgressHud::dismiss();
    // Without a navigation controller the picker is deleted, and the worker stays saved with
    // isLogin false.
    if (NavigationController* nav = navigationController())
        nav->push(picker, true);
    else
        delete picker;
}
