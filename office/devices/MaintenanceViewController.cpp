/*
 * Builds a screen that records one device's maintenance: a header filled from m_dataInfo, a remark
 * box, and two outcome buttons whose state codes ride on a dynamic property. A click stores that
 * button's state in m_selectedState and asks for confirmation. Only answer index 1 calls
 * sendMaintenance, which sends the device id, the remark and the state. submitBack then hands the
 * reply to DeviceChange::popOnSuccess. setDataInfo must be called before viewDidLoad, because the
 * header and the decision to hide the inputs both read m_dataInfo there.
 */
#include "office/devices/MaintenanceViewController.h"

#include "Common/FunctionManager.h"
#include "Common/net/JsonReading.h"
#include "Common/net/NetDataManager.h"
#include "Common/views/PlaceholderTextView.h"
#include "office/devices/DeviceChange.h"
#include "office/devices/DeviceCodes.h"
#include "office/devices/DeviceDetailHeadView.h"
#include "platform/Alert.h"
#include "platform/Label.h"
#include "platform/NavigationController.h"
#include "platform/Palette.h"
#include "platform/ProgressHud.h"

#include <QLabel>
#include <QPushButton>

namespace {
// outcomeButton writes the state under this property name and submit reads it back, so the two
// must use the same name.
const char* kStateProperty = "maintainState";

// The colour goes into the style sheet as QColor::name; for example QColor(47, 143, 224) becomes
// #2f8fe0.
QPushButton* outcomeButton(const QString& title, qint64 state, const QColor& colour, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    // The qint64 is stored in the QVariant, so submit's toLongLong reads back the same code.
    button->setProperty(kStateProperty, state);
    QFont font = button->font();
    font.setPixelSize(16);
    button->setFont(font);
    button->setStyleSheet(QStringLiteral("QPushButton { color: white; border: none; border-radius: 5px; "
                                         "background: %1; }")
                              .arg(colour.name()));
    return button;
}
} // namespace

MaintenanceViewController::MaintenanceViewController(QWidget* parent) : SuperViewController(parent) {}

void MaintenanceViewController::viewDidLoad()
{
    SuperViewController::viewDidLoad();
    setTitle(QStringLiteral("维护设备"));
    // Every frame below is computed once from this width.
    const int w = width();

    m_headView = new DeviceDetailHeadView(this);
    m_headView->setGeometry(0, 0, w, DeviceDetailHeadView::viewHeight);
    m_headView->updateWithInfo(m_dataInfo);

    m_textViewBg = new Label(this);
    // QRect::bottom is top + height - 1, hence the +1, so the remark box starts 10 below the
    // header's last row.
    m_textViewBg->setGeometry(10, m_headView->geometry().bottom() + 1 + 10, w - 20, 100);
    m_textViewBg->setStyleSheet(Palette::sheet(
        QStringLiteral("QLabel { background: white; border: 1px solid @separator; border-radius: 4px; }")));

    // The text view sits 2 inside the label on every side, which leaves the label's border visible
    // around it.
    m_textView = new PlaceholderTextView(m_textViewBg->geometry().adjusted(2, 2, -2, -2), this);
    QFont font = m_textView->font();
    font.setPixelSize(15);
    m_textView->setFont(font);
    m_textView->setPlaceholderFont(font);
    m_textView->setPlaceholder(QStringLiteral("点击输入备注"));
    m_textView->setPlaceholderColor(Qt::gray);
    m_textView->setFrameShape(QFrame::NoFrame);
    m_textView->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    m_textView->setReturnEndsEditing(true);

    const int buttonsY = m_textViewBg->geometry().bottom() + 1 + 10;
    // The two equal buttons have 10 margins and a 10 gap between them; for w = 320, (320 - 30) / 2
    // = 145, so they span 10–155 and 165–310.
    const int buttonWidth = (w - 30) / 2;
    m_submitBtn =
        outcomeButton(QStringLiteral("维护完成"), DeviceCodes::kMaintainDone, QColor(47, 143, 224), this);
    m_submitBtn->setGeometry(10, buttonsY, buttonWidth, 40);
    m_submitBtn2 =
        outcomeButton(QStringLiteral("设备损坏"), DeviceCodes::kMaintainDamaged, QColor(224, 80, 60), this);
    m_submitBtn2->setGeometry(20 + buttonWidth, buttonsY, buttonWidth, 40);
    for (QPushButton* button : {m_submitBtn.data(), m_submitBtn2.data()})
        connect(button, &QPushButton::clicked, this, [this, button] { submit(button); });

    // Maintained for this cycle: nothing to record.
    if (DeviceCodes::isMaintained(m_dataInfo)) {
        m_submitBtn->hide();
        m_submitBtn2->hide();
        m_textView->hide();
        m_textViewBg->hide();
    }
    setAutoKeyBoard(true);
}

void MaintenanceViewController::submit(QPushButton* sender)
{
    // A null sender leaves m_selectedState unchanged and shows no alert.
    if (!sender)
        return;
    // The state is stored before the alert, so sendMaintenance uses the button pressed last,
    // however late the alert is answered.
    m_selectedState = sender->property(kStateProperty).toLongLong();
    Alert::showAlert(QString(), QStringLiteral("确定提交维护信息？"), QStringLiteral("取消"),
                     {QStringLiteral("提交")}, [self = QPointer(this)](int index) {
                         // Only index 1 sends; the QPointer turns an answer that arrives after the
                         // screen is destroyed into a no-op.
                         if (self && index == 1)
                             self->sendMaintenance();
                     });
}

void MaintenanceViewController::sendMaintenance()
{
    ProgressHud::showBlocking(QStringLiteral("请稍候..."));
    // The id is read as an integer and sent as decimal text; for example 42 becomes "42".
    const QString id = QString::number(intOf(m_dataInfo.value(QStringLiteral("EquipmentID"))));
    // An empty remark goes as the empty text.
    QString remark = m_textView->toPlainText();
    // A null QString from an empty box is swapped for an empty non-null one, so the request
    // carries empty text rather than null.
    if (remark.isNull())
        remark = QString(QLatin1String(""));
    NetDataManager::sharedInstance()->maintenanceDeviceWithId(
        id, remark, m_selectedState, [self = QPointer(this)](const QJsonObject& reply) {
            // A reply that arrives after the screen is gone is dropped.
            if (self)
                self->submitBack(reply);
        });
}

void MaintenanceViewController::submitBack(const QJsonObject& reply)
{
    DeviceChange::popOnSuccess(reply, navigationController());
}
