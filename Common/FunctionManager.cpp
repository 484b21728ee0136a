#include "Common/FunctionManager.h"

#include "platform/Alert.h"
#include "platform/BuildSettings.h"
#include "platform/Label.h"
#include "platform/PhoneDialer.h"
#include "platform/TableViewCell.h"
#include "platform/UrlOpener.h"
#include "platform/WebView.h"

#include <QLabel>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTextLayout>
#include <QUrl>

#include <sys/utsname.h>

#include <algorithm>
#include <cmath>

namespace {
FunctionManager* s_instance = nullptr;

bool wholeMatch(const QString& text, const QString& pattern)
{
    if (text.isNull())
        return false;
    // Anchored: "$" alone would also accept a trailing line break.
    const QRegularExpression re(QRegularExpression::anchoredPattern(pattern));
    return re.match(text).hasMatch();
}

// Size of a text laid out within `width`, counting the whole lines that fit into `maxHeight` (the first line
// always counts). Only the part of the text that can show there is laid out.
QSizeF measure(const QString& text, const QFont& font, QTextOption::WrapMode mode, qreal width,
               qreal maxHeight)
{
    if (text.isEmpty())
        return {0, 0};
    QString laidOut =
        visiblePart(text, QFontMetrics(font), QSize(int(std::ceil(width)), int(std::ceil(maxHeight))),
                    mode != QTextOption::NoWrap);
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laidOut, font);
    QTextOption option;
    option.setWrapMode(mode);
    layout.setTextOption(option);
    qreal height = 0;
    qreal widest = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (height > 0 && height + line.height() > maxHeight)
            break;
        line.setPosition(QPointF(0, height));
        height += line.height();
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return {widest, height};
}

QTextOption::WrapMode wrapModeOf(const QLabel* label)
{
    return label->wordWrap() ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap;
}

// Weekday in 1 Sunday to 7 Saturday from Qt's 1 Monday to 7 Sunday.
int sundayFirst(const QDate& date)
{
    return date.dayOfWeek() % 7 + 1;
}
} // namespace

FunctionManager* FunctionManager::sharedInstance()
{
    if (!s_instance)
        s_instance = new FunctionManager;
    return s_instance;
}

void FunctionManager::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

QString FunctionManager::getApplicationVersion()
{
    return BuildSettings::value(QStringLiteral("AppVersion"));
}
QString FunctionManager::getApplicationName()
{
    return BuildSettings::value(QStringLiteral("DisplayName"));
}
QString FunctionManager::getApplicationID()
{
    return BuildSettings::value(QStringLiteral("AppId"));
}
QString FunctionManager::bundleID()
{
    return BuildSettings::value(QStringLiteral("BundleID"));
}
QString FunctionManager::getIosVersion()
{
    return QSysInfo::productVersion();
}

QString FunctionManager::getDeviceModel()
{
    struct utsname name;
    if (uname(&name) != 0)
        return {};
    return QString::fromLocal8Bit(name.machine);
}

void FunctionManager::showAlertWithTitle(const QString& title, const QString& andText)
{
    Alert::showAlert(title, andText, QStringLiteral("确定"), {});
}

void FunctionManager::showAlert(const QString& text)
{
    Alert::showAlert(QString(), text, QStringLiteral("确定"), {});
}

bool FunctionManager::validatePhone(const QString& phone)
{
    return !phone.isNull() && phone.size() >= 10;
}

bool FunctionManager::validatePassword(const QString& password)
{
    return wholeMatch(password, QStringLiteral("^[a-zA-Z0-9]{6,20}+$"));
}

bool FunctionManager::checkIsNum(const QString& text)
{
    return wholeMatch(text, QStringLiteral("(^[0-9.]{0,15}$)"));
}

bool FunctionManager::validateEmail(const QString& email)
{
    return wholeMatch(email, QStringLiteral("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}"));
}

bool FunctionManager::validateNickname(const QString& nickname)
{
    return wholeMatch(nickname, QStringLiteral("^[\\x{4E00}-\\x{9FA5}]{4,8}$"));
}

bool FunctionManager::validateIdentityCard(const QString& identityCard)
{
    if (identityCard.isEmpty())
        return false;
    return wholeMatch(identityCard, QStringLiteral("^([0-9]{14}|[0-9]{17})([0-9]|[xX])$"));
}

QString FunctionManager::repairNameByStatus(qint64 status)
{
    switch (status) {
    case 1:
        return QStringLiteral("待处理");
    case 2:
        return QStringLiteral("指派中");
    case 3:
        return QStringLiteral("已指派");
    case 4:
        return QStringLiteral("维修中");
    case 5:
        return QStringLiteral("已维修");
    case 6:
        return QStringLiteral("已付款");
    case 7:
        return QStringLiteral("已完结");
    default:
        return QString(QLatin1String(""));
    }
}

QSizeF FunctionManager::getFitSizeWithLabel(const QLabel* label, int withFixType)
{
    if (!label)
        return {1, 1};
    QSizeF size;
    if (withFixType == 0)
        size = measure(label->text(), label->font(), wrapModeOf(label), label->width(), 999);
    else
        size = measure(label->text(), label->font(), wrapModeOf(label), 999, label->height());
    return {size.width() + 1, size.height() + 1};
}

int FunctionManager::heightForLabel(const QLabel* label)
{
    if (!label)
        return 2;
    const QSizeF size = measure(label->text(), label->font(), wrapModeOf(label), label->width(), 9999);
    return int(size.height() + 2);
}

int FunctionManager::heightForStr(const QString& str, const QFont& andFont,
                                  QTextOption::WrapMode andLineBreakMode, int andWidth)
{
    return int(measure(str, andFont, andLineBreakMode, andWidth, 9999).height() + 2);
}

QImage FunctionManager::imageWithColor(const QColor& color)
{
    QImage image(5, 4, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

TableViewCell* FunctionManager::cellForChildView(QWidget* view)
{
    for (QWidget* w = view ? view->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* cell = qobject_cast<TableViewCell*>(w))
            return cell;
    }
    return nullptr;
}

QString FunctionManager::fullPathWithUrl(const QString& url)
{
    const QString base = BuildSettings::serverBaseURL();
    if (base.size() + url.size() > WebView::kMaxAddressLength)
        return {};
    const QString full = base + url;
    // Server data must not be able to point an address at another host.
    const QUrl baseUrl(base);
    const QUrl fullUrl(full);
    if (!fullUrl.isValid() || fullUrl.scheme().compare(baseUrl.scheme(), Qt::CaseInsensitive) != 0 ||
        fullUrl.host().compare(baseUrl.host(), Qt::CaseInsensitive) != 0 ||
        fullUrl.port(-1) != baseUrl.port(-1) || fullUrl.userInfo() != baseUrl.userInfo())
        return {};
    return full;
}

bool FunctionManager::openURL(const QString& url)
{
    if (url.isEmpty())
        return false;
    return UrlOpener::open(QUrl(url));
}

bool FunctionManager::makeCall(const QString& phone)
{
    if (phone.isEmpty())
        return false;
    return PhoneDialer::dial(phone);
}

int FunctionManager::getWeekFromString(const QString& text)
{
    const QDateTime date = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return date.isValid() ? sundayFirst(date.date()) : 0;
}

QString FunctionManager::stringFromDate(const QDateTime& date)
{
    if (!date.isValid())
        return {};
    const QDateTime local = date.toLocalTime();
    const QDateTime hour(local.date(), QTime(local.time().hour(), 0, 0), local.timeSpec());
    return hour.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime FunctionManager::dateFromString(const QString& text, const QString& andFormat)
{
    return QDateTime::fromString(text, andFormat);
}

QVariantMap FunctionManager::getDateArrayWithTime(const QDateTime& date)
{
    if (!date.isValid())
        return {};
    const QDateTime local = date.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    const QDate first(d.year(), 1, 1);
    const int week = (d.dayOfYear() - 1 + sundayFirst(first) - 1) / 7 + 1;
    return {
        {QStringLiteral("year"), QString::number(d.year())},
        {QStringLiteral("month"), QString::number(d.month())},
        {QStringLiteral("day"), QString::number(d.day())},
        {QStringLiteral("hour"), QString::number(t.hour())},
        {QStringLiteral("min"), QString::number(t.minute())},
        {QStringLiteral("second"), QString::number(t.second())},
        {QStringLiteral("week"), QString::number(week)},
        {QStringLiteral("weekday"), QString::number(sundayFirst(d))},
    };
}
