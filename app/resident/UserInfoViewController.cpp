/*
 * Edits the resident's profile through a copy of the session record. viewDidLoad copies the shown
 * fields into m_userInfo and builds every row up front with buildCells; cellForRowAtIndexPath then
 * hands out those premade cells from m_cells. The photo, sex and interest pickers change only the
 * copy. saveAction reads and checks the fields and then sends the profile. modifyInfoBack writes
 * the server's values into the session and the local store, then uploads a picked photo if there
 * is one. uploadImageBack records the new photo and leaves the screen.
 */
#include "app/resident/UserInfoViewController.h"

#include "Common/FunctionManager.h"
#include "Common/net/JsonReading.h"
#include "Common/net/NetDataManager.h"
#include "Common/session/ModelsManager.h"
#include "Common/session/SQLiteManager.h"
#include "app/resident/InsterestListViewController.h"
#include "platform/Alert.h"
#include "platform/ImageLoader.h"
#include "platform/Images.h"
#include "platform/Keyboard.h"
#include "platform/Label.h"
#include "platform/LineField.h"
#include "platform/MainScreen.h"
#include "platform/NavigationController.h"
#include "platform/Palette.h"
#include "platform/PhotoPicker.h"
#include "platform/ProgressHud.h"
#include "platform/RoundImageButton.h"
#include "platform/TableViewCell.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <limits>

namespace {
// Heights shared by heightForRowAtIndexPath, makeCell and makeField, so that the premade cells
// match the rows the table lays out.
constexpr int kPhotoRowHeight = 80;
constexpr int kRowHeight = 50;
constexpr int kHeaderHeight = 22;
constexpr int kPhotoSize = 64;
const QColor kBackground(245, 245, 245);
const QColor kLine(220, 220, 220);

// A profile row: white, the title at the left, the arrow at the right and a hairline along the top.
class ProfileCell : public TableViewCell
{
public:
    // lineX is where the top hairline starts. makeCell passes 0 for row 0 and 16 for every later
    // row, so only the first row of a section has a full-width line.
    ProfileCell(const QString& identifier, const QString& title, int lineX)
        : TableViewCell(Style::Default, identifier), m_lineX(lineX)
    {
        setSelectionStyle(SelectionStyle::None);
        QFont font = textLabel()->font();
        font.setPixelSize(15);
        textLabel()->setFont(font);
        textLabel()->setText(title);
        m_arrow = new Label(contentView());
        m_arrow->setPixmap(imageNamed(QStringLiteral("arrow")));
        m_line = new QWidget(contentView());
        // Drawn over the row's top edge, and no control: the focus ring of the row's field goes over it.
        m_line->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_line->setAutoFillBackground(true);
        QPalette pal = m_line->palette();
        pal.setColor(QPalette::Window, kLine);
        m_line->setPalette(pal);
    }

protected:
    void layoutSubviews() override
    {
        TableViewCell::layoutSubviews();
        if (!m_arrow)
            return;
        const QSize arrow = m_arrow->pixmap().deviceIndependentSize().toSize();
        // The arrow sits 30 px in from the right edge and is centred vertically.
        m_arrow->setGeometry(width() - 30, (height() - arrow.height()) / 2, arrow.width(), arrow.height());
        m_line->setGeometry(m_lineX, 0, width() - m_lineX, 1);
        // Fields and buttons are added to contentView after the cell is built, so the hairline has
        // to be raised above them on every layout.
        m_line->raise();
    }

private:
    QLabel* m_arrow = nullptr;
    QWidget* m_line = nullptr;
    int m_lineX;
};
} // namespace

UserInfoViewController::UserInfoViewController(QWidget* parent) : SuperViewController(parent) {}

std::optional<qint64> UserInfoViewController::leadingNumber(const QString& text)
{
    // A result strictly inside the qint64 range is taken as it is.
    const qint64 number = intOf(QJsonValue(text));
    if (number != std::numeric_limits<qint64>::max() && number != std::numeric_limits<qint64>::min())
        return number;
    // The reading stops at the ends of the range: tell an end typed as such from digits beyond it.
    static const QRegularExpression digits(QStringLiteral("^\\s*([+-]?\\d+)"));
    // Example: "9223372036854775807" reads as the maximum, fits toLongLong, and is returned.
    // "99999999999999999999" also reads as the maximum, but toLongLong fails, so the result is
    // nothing.
    bool fits = false;
    digits.match(text).captured(1).toLongLong(&fits);
    return fits ? std::optional<qint64>(number) : std::nullopt;
}

void UserInfoViewController::viewDidLoad()
{
    SuperViewController::viewDidLoad();
    setTitle(QStringLiteral("个人信息"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kBackground);
    setPalette(pal);

    // The edit copy: nothing in the session changes until the server accepts the change.
    const UserInfo& session = ModelsManager::sharedInstance()->userInfo();
    // Only the fields the form shows or sends are copied; every other field keeps UserInfo's
    // default.
    m_userInfo = UserInfo();
    m_userInfo.name = session.name;
    m_userInfo.photo = session.photo;
    m_userInfo.qq = session.qq;
    m_userInfo.sexType = session.sexType;
    m_userInfo.age = session.age;
    m_userInfo.interestArray = session.interestArray;
    m_userInfo.salary = session.salary;
    m_userInfo.job = session.job;

    auto* table = new UITableViewCus(rect(), TableView::Style::Plain, this);
    table->setBackgroundColor(Qt::transparent);
    table->setSeparatorStyle(TableView::SeparatorStyle::None);
    table->setShowsHorizontalScrollIndicator(false);
    table->setShowsVerticalScrollIndicator(true);
    table->setSectionHeaderHeight(kHeaderHeight);
    // The rows' fields and buttons, named once for the whole form.
    table->setStyleSheet(
        Palette::sheet(QStringLiteral("QLineEdit { background: transparent; color: black; font-size: 15px; }"
                                      "QLineEdit#nameField { color: gray; }"
                                      "QPushButton#sexButton, QPushButton#interestButton { background: "
                                      "transparent; border: none; color: black;"
                                      " font-size: 15px; text-align: right; }"
                                      "QPushButton#sexButton { padding-right: 40px; }")));
    setTableView(table);

    auto* footer = new QWidget;
    // Example: with a screen 375 wide, the 260-wide button starts at x = (375 - 260) / 2 = 57.
    footer->resize(MainScreen::width, 60);
    m_saveButton = new QPushButton(QStringLiteral("保存修改"), footer);
    m_saveButton->setGeometry((MainScreen::width - 260) / 2, 10, 260, 44);
    m_saveButton->setStyleSheet(
        Palette::sheet(QStringLiteral("QPushButton { background: @teal; color: white; "
                                      "border: none; border-radius: 5px; font-size: 16px; }")));
    connect(m_saveButton, &QPushButton::clicked, this, &UserInfoViewController::saveAction);
    table->setTableFooterView(footer);

    // Every control exists from the start, so each field is read and checked whether its row was shown.
    buildCells();
    table->setDataSource(this);
    table->setDelegate(this);
    table->show();
    // The field being edited stays above the keyboard while the screen is shown.
    setAutoKeyBoard(true);
}

void UserInfoViewController::resizeEvent(QResizeEvent* event)
{
    SuperViewController::resizeEvent(event);
    if (tableView())
        tableView()->setGeometry(rect());
}

TableViewCell* UserInfoViewController::makeCell(int section, int row, const QString& title)
{
    // The identifier is "section_row", for example "1_3" for the job row. cellForRowAtIndexPath
    // dequeues with the same form.
    auto* cell = new ProfileCell(QStringLiteral("%1_%2").arg(section).arg(row), title, row == 0 ? 0 : 16);
    // The cell is sized before the table shows it, because its children are placed from
    // MainScreen::width.
    cell->resize(MainScreen::width, section == 0 ? kPhotoRowHeight : kRowHeight);
    // The order of m_cells is the order of the calls in buildCells: the photo row, then rows 0 to
    // 6 of section 1. The index arithmetic in cellForRowAtIndexPath relies on this order.
    m_cells << cell;
    return cell;
}

QLineEdit* UserInfoViewController::makeField(TableViewCell* cell, const QString& text, bool numbers)
{
    auto* field = new LineField(cell->contentView());
    // The field runs from x 70 to 40 px short of the right edge, which leaves room for the arrow
    // placed at width - 30.
    field->setGeometry(70, 0, MainScreen::width - 110, kRowHeight);
    field->setFrame(false);
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field->setText(text);
    // Digits-only is only a hint to the input method; the text is still parsed and checked in
    // saveAction.
    if (numbers)
        field->setInputMethodHints(Qt::ImhDigitsOnly);
    return field;
}

void UserInfoViewController::buildCells()
{
    TableViewCell* photoCell = makeCell(0, 0, QStringLiteral("头像"));
    auto* photoView = new RoundImageButton(photoCell->contentView());
    photoView->setRing(Palette::kAvatarBorder, 1);
    m_photoView = photoView;
    // In the 80 px photo row, the 64 px photo at y 8 is centred: (80 - 64) / 2 = 8.
    m_photoView->setGeometry(MainScreen::width - 120, 8, kPhotoSize, kPhotoSize);
    m_photoView->setIconSize(QSize(kPhotoSize, kPhotoSize));
    const QString photoPath = m_userInfo.photoPath();
    // With no photo path the default icon is shown; otherwise the loader shows the default icon as
    // a placeholder.
    if (photoPath.isEmpty())
        m_photoView->setIcon(iconNamed(QStringLiteral("defaultIcon")));
    else
        ImageLoader::shared().setImage(m_photoView, QUrl(photoPath), QStringLiteral("defaultIcon"));
    connect(m_photoView, &QPushButton::clicked, this, &UserInfoViewController::modifyPhoto);

    m_nameField = makeField(makeCell(1, 0, QStringLiteral("姓名")), m_userInfo.name, false);
    m_nameField->setReadOnly(true);
    // Taps pass through the read-only name to the row, whose selection focuses the field.
    m_nameField->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_nameField->setObjectName(QStringLiteral("nameField"));

    TableViewCell* sexCell = makeCell(1, 1, QStringLiteral("性别"));
    m_sexBtn = new QPushButton(m_userInfo.sexInfo(), sexCell->contentView());
    // The button covers the whole row, so a tap anywhere on it opens the sex choice; the style's
    // 40 px right padding keeps the text clear of the arrow.
    m_sexBtn->setGeometry(0, 0, MainScreen::width, kRowHeight);
    m_sexBtn->setObjectName(QStringLiteral("sexButton"));
    connect(m_sexBtn, &QPushButton::clicked, this, &UserInfoViewController::selectSex);

    m_ageField = makeField(makeCell(1, 2, QStringLiteral("年龄")), QString::number(m_userInfo.age), true);
    m_jobField = makeField(makeCell(1, 3, QStringLiteral("职业")), m_userInfo.job, false);
    m_salaryField =
        makeField(makeCell(1, 4, QStringLiteral("收入")), QString::number(m_userInfo.salary), true);

    TableViewCell* interestCell = makeCell(1, 5, QStringLiteral("关心领域"));
    m_insterestBtn = new QPushButton(interestCell->contentView());
    // The button starts at x 85, past the longer "关心领域" title, and stops 40 px short of the right
    // edge.
    m_insterestBtn->setGeometry(85, 0, MainScreen::width - 125, kRowHeight);
    m_insterestBtn->setObjectName(QStringLiteral("interestButton"));
    connect(m_insterestBtn, &QPushButton::clicked, this, &UserInfoViewController::selectInterest);
    // Shows the interests of the copy as the starting text.
    updateInsterest();

    m_qqField = makeField(makeCell(1, 6, QStringLiteral("QQ")), m_userInfo.qq, true);

    // Return moves from age to job to income; elsewhere it closes the keyboard.
    connect(m_ageField, &QLineEdit::returnPressed, this, [this] { m_jobField->setFocus(); });
    connect(m_jobField, &QLineEdit::returnPressed, this, [this] { m_salaryField->setFocus(); });
    for (QLineEdit* field : {m_salaryField, m_qqField, m_nameField})
        connect(field, &QLineEdit::returnPressed, this, [] { Keyboard::endEditing(); });
}

int UserInfoViewController::numberOfSectionsInTableView(TableView*)
{
    // The counts here must match buildCells: one photo row and seven rows in section 1.
    return 2;
}

int UserInfoViewController::numberOfRowsInSection(TableView*, int section)
{
    return section == 0 ? 1 : 7;
}

qreal UserInfoViewController::heightForRowAtIndexPath(TableView*, const IndexPath& indexPath)
{
    return indexPath.section == 0 ? kPhotoRowHeight : kRowHeight;
}

QWidget* UserInfoViewController::viewForHeaderInSection(TableView*, int)
{
    // An empty view, so the header is only a 22 px gap that shows the screen's background.
    auto* header = new QWidget;
    header->resize(MainScreen::width, kHeaderHeight);
    return header;
}

TableViewCell* UserInfoViewController::cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    const QString identifier = QStringLiteral("%1_%2").arg(indexPath.section).arg(indexPath.row);
    // Each row has its own identifier, so a dequeued cell belongs to that row.
    if (TableViewCell* queued = tableView->dequeueReusableCellWithIdentifier(identifier))
        return queued;
    // Section 0 maps to index 0 and section 1 row r maps to 1 + r; for example the QQ row (row 6)
    // maps to 7.
    const int index = indexPath.section == 0 ? 0 : 1 + indexPath.row;
    // QList::value returns nullptr for an index out of range.
    return m_cells.value(index);
}

void UserInfoViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, false);
    if (indexPath.section == 0) {
        modifyPhoto();
        return;
    }
    switch (indexPath.row) {
    case 0:
        // The name cannot change; the tap only shows where it is.
        m_nameField->setFocus();
        break;
    case 1:
        selectSex();
        break;
    case 2:
        m_ageField->setFocus();
        break;
    case 3:
        m_jobField->setFocus();
        break;
    case 4:
        m_salaryField->setFocus();
        break;
    case 5:
        selectInterest();
        break;
    case 6:
        m_qqField->setFocus();
        break;
    default:
        break;
    }
}

void UserInfoViewController::scrollViewDidScroll(TableView*)
{
    // Any scroll closes the keyboard.
    Keyboard::endEditing();
}

void UserInfoViewController::modifyPhoto()
{
    Keyboard::endEditing();
    Alert::showActionSheet(QStringLiteral("请选择"), QStringLiteral("取消"),
                           {QStringLiteral("相册"), QStringLiteral("拍照")},
                           [self = QPointer(this)](int index) {
                               // Index 0 is the album and index 1 the camera; any other index does
                               // nothing.
                               if (!self || index > 1)
                                   return;
                               self->pickPhoto(index == 1);
                           });
}

void UserInfoViewController::pickPhoto(bool fromCamera)
{
    // The user crops a square; nothing is sent before "保存修改". Without a camera the picker says so.
    auto done = [self = QPointer(this)](const PhotoPicker::Result& result) {
        if (self && result.status == PhotoPicker::Status::Picked && !result.photos.isEmpty())
            self->imagePickerDidFinish(result.photos.first());
    };
    if (fromCamera)
        PhotoPicker::takePhoto(this, done, true);
    else
        PhotoPicker::pickFromAlbum(1, this, done, true);
}

void UserInfoViewController::imagePickerDidFinish(const Photo& photo)
{
    if (photo.isNull())
        return;
    m_isChangePhoto = true;
    m_pickedPhoto = photo;
    // The thumbnail is shown now; the full photo is kept in m_pickedPhoto for the upload.
    m_photoView->setIcon(QIcon(QPixmap::fromImage(photo.thumbnail())));
}

void UserInfoViewController::selectSex()
{
    Keyboard::endEditing();
    Alert::showActionSheet(QStringLiteral("请选择性别"), QStringLiteral("取消"),
                           {QStringLiteral("男生"), QStringLiteral("女生")},
                           [self = QPointer(this)](int index) {
                               if (!self)
                                   return;
                               // Any other index leaves sexType as it was, but the button text is
                               // still set from it.
                               if (index == 0)
                                   self->m_userInfo.sexType = 0;
                               else if (index == 1)
                                   self->m_userInfo.sexType = 1;
                               self->m_sexBtn->setText(self->m_userInfo.sexInfo());
                           });
}

void UserInfoViewController::selectInterest()
{
    Keyboard::endEditing();
    auto* list = new InsterestListViewController;
    // A copy with no interests opens the list with nothing selected.
    list->setSelectArray(m_userInfo.interestArray.value_or(QJsonArray()));
    list->setCallBackBlock([self = QPointer(this)](const QJsonArray& entries) {
        if (!self)
            return;
        // Only the copy changes here; the session waits for a successful save.
        self->m_userInfo.interestArray = entries;
        self->updateInsterest();
    });
    if (NavigationController* nav = navigationController())
        nav->push(list, true);
    else
        list->deleteLater();
}

void UserInfoViewController::updateInsterest()
{
    m_insterestBtn->setText(m_userInfo.interestString());
}

void UserInfoViewController::saveAction()
{
    // The age goes as a 32-bit number and the income as a 64-bit one: a value beyond is refused as a wrong
    // one, never sent cut or wrapped round.
    const std::optional<qint64> age = leadingNumber(m_ageField->text());
    // Example: "3000000000" fits in 64 bits but is above the int maximum, so ageFits is false, the
    // copy keeps its old age and the save stops with the age error.
    const bool ageFits =
        age && *age >= std::numeric_limits<int>::min() && *age <= std::numeric_limits<int>::max();
    if (ageFits)
        m_userInfo.age = int(*age);
    const std::optional<qint64> salary = leadingNumber(m_salaryField->text());
    if (salary)
        m_userInfo.salary = *salary;
    // The job and QQ number are copied even when a check below stops the save.
    m_userInfo.job = m_jobField->text();
    m_userInfo.qq = m_qqField->text();
    if (!ageFits || !FunctionManager::checkIsNum(QString::number(m_userInfo.age))) {
        ProgressHud::showError(QStringLiteral("请输入正确的年龄"));
        return;
    }
    if (!salary) {
        ProgressHud::showError(QStringLiteral("请输入正确的收入"));
        return;
    }
    // An empty QQ number is accepted; a non-empty one must pass checkIsNum.
    if (!m_userInfo.qq.isEmpty() && !FunctionManager::checkIsNum(m_userInfo.qq)) {
        ProgressHud::showError(QStringLiteral("请输入正确的QQ号"));
        return;
    }
    ProgressHud::showBlocking(QStringLiteral("请稍候..."));
    QStringList ids;
    // Interest ids are joined with '#'; for example ids 3 and 7 are sent as "3#7".
    for (const QJsonValue& entry : m_userInfo.interestArray.value_or(QJsonArray()))
        ids << QString::number(
            smallIntOf(objectOf(entry).value_or(QJsonObject()).value(QStringLiteral("SpecialtyID"))));
    NetDataManager::sharedInstance()->modifyUserInfoWithSex(
        m_userInfo.sexType, m_userInfo.qq, m_userInfo.age, m_userInfo.job, QString(), m_userInfo.salary,
        ids.join(QLatin1Char('#')), [self = QPointer(this)](const QJsonObject& reply) {
            if (self)
                self->modifyInfoBack(reply);
        });
}

void UserInfoViewController::modifyInfoBack(const QJsonObject& reply)
{
    // On a rejected reply nothing in the session or the store changes.
    if (!FunctionManager::checkReply(reply, navigationController()))
        return;
    // The session takes what the server kept.
    UserInfo& session = ModelsManager::sharedInstance()->userInfo();
    const QJsonObject data = objectOf(reply.value(QStringLiteral("Data"))).value_or(QJsonObject());
    // The session takes the reply's values, not the values of the copy.
    session.sexType = smallIntOf(data.value(QStringLiteral("UserSex")));
    session.age = smallIntOf(data.value(QStringLiteral("UserAge")));
    session.qq = textOf(data.value(QStringLiteral("UserQQ")));
    session.weChat = textOf(data.value(QStringLiteral("UserWeChat")));
    session.job = textOf(data.value(QStringLiteral("UserJob")));
    // The interests are replaced only when the reply carries a "Specialty" array; otherwise the
    // session keeps its old list.
    if (const std::optional<QJsonArray> interests = arrayOf(data.value(QStringLiteral("Specialty"))))
        session.interestArray = *interests;
    // The income is read with intOf, so the reply's value gets that reader's 64-bit handling.
    session.salary = intOf(data.value(QStringLiteral("UserWage")));
    SQLiteManager::sharedInstance()->saveUser(session);
    if (!m_isChangePhoto) {
        ProgressHud::showSuccess(textOf(reply.value(QStringLiteral("Result"))));
        back();
        return;
    }
    // The overlay stays up for the photo.
    NetDataManager::sharedInstance()->modifyPhotoWithImage(m_pickedPhoto,
                                                           [self = QPointer(this)](const QJsonObject& reply) {
                                                               if (self)
                                                                   self->uploadImageBack(reply);
                                                           });
}

void UserInfoViewController::uploadImageBack(const QJsonObject& reply)
{
    if (!FunctionManager::checkReply(reply, navigationController()))
        return;
    ProgressHud::showSuccess(textOf(reply.value(QStringLiteral("Result"))));
    UserInfo& session = ModelsManager::sharedInstance()->userInfo();
    session.photo = textOf(objectOf(reply.value(QStringLiteral("Data")))
                               .value_or(QJsonObject())
                               .value(QStringLiteral("UserPic")));
    // Cleared only after an accepted upload, and before the local store is written.
    m_isChangePhoto = false;
    SQLiteManager::sharedInstance()->saveUser(session);
    back();
}

void UserInfoViewController::back()
{
    Keyboard::endEditing();
    NavigationController* nav = navigationController();
    // When this screen is the root of its navigation, back2 is used instead of the base back.
    if (nav && nav->rootViewController() == this)
        back2();
    else
        SuperViewController::back();
}
