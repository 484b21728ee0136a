/*
 * Turns the codes of a service request into the texts the screens show, and reads the photo and
 * cost fields the server sends. Most text functions go through pick, which indexes a list of texts
 * counted from a first code, so a missing code or one outside the list gives the empty text. The
 * cost helpers turn numbers, or text holding numbers, into finite doubles and format them. Texts
 * from the server are isolated, so that each stands as a run of its own in a line.
 */
#include "service/codes/ServiceCodes.h"

#include "Common/FunctionManager.h"
#include "Common/TextParts.h"
#include "Common/net/JsonReading.h"
#include "platform/Label.h"

#include <QJsonArray>

#include <cmath>

namespace ServiceCodes {

namespace {
QString pick(std::optional<qint64> code, qint64 first, std::initializer_list<const char*> texts)
{
    // The code minus first is the index: with first -1, timelyText maps -1 to the first text and 1
    // to the third, while 2 reaches first + size and gives the empty text.
    if (!code || *code < first || *code >= first + qint64(texts.size()))
        return {};
    return QString::fromUtf8(*(texts.begin() + (*code - first)));
}
} // namespace

QString categoryTitle(std::optional<qint64> category)
{
    return pick(category, 1, {"报修", "投诉", "咨询", "其他"});
}

QString residentCentreRow(std::optional<qint64> category)
{
    return pick(category, 1, {"我的报修", "我的投诉", "我的咨询", "其他"});
}

QString staffCentreRow(std::optional<qint64> category)
{
    return pick(category, 1, {"报修单管理", "投诉管理", "咨询管理", "其他"});
}

QString complaintDetailTitle(std::optional<qint64> category)
{
    // The list starts at 2, so repairs (1) and codes above 4 fall outside it.
    return pick(category, 2, {"投诉详情", "咨询详情", "详情"});
}

QString paymentKindChoice(std::optional<qint64> kind)
{
    return pick(kind, 1, {"有偿维修", "无偿维修"});
}

QString paymentKindText(std::optional<qint64> kind)
{
    const QString text = pick(kind, 1, {"有偿服务", "无偿服务"});
    // Unlike the other readings, a code outside the list reads as "未填写", not empty.
    return text.isEmpty() ? QStringLiteral("未填写") : text;
}

QString stateName(std::optional<qint64> state)
{
    // Only the missing code is handled here; every whole number is passed on to FunctionManager.
    return state ? FunctionManager::repairNameByStatus(*state) : QString();
}

QString timelyText(std::optional<qint64> isTimely)
{
    return pick(isTimely, -1, {"未评价", "不及时", "及时"});
}

QString satisfiedText(std::optional<qint64> satisfied)
{
    return pick(satisfied, 0, {"未评价", "满意", "一般", "不满意"});
}

QString workerTabName(std::optional<qint64> tab)
{
    return pick(tab, 0, {"已接单", "维修中", "已完成"});
}

QString financeTabName(std::optional<qint64> tab)
{
    return pick(tab, 0, {"未审批", "已审批"});
}

QStringList photoPaths(const QJsonValue& value)
{
    if (value.isArray()) {
        QStringList paths;
        // Each element goes through textOf, so empty entries stay in the list.
        for (const QJsonValue& path : value.toArray())
            paths << textOf(path);
        return paths;
    }
    if (!value.isString())
        return {};
    QString text = value.toString();
    // Only one trailing "#" is dropped: "a#b#" gives a and b, and a lone "#" gives no paths.
    if (text.endsWith(QLatin1Char('#')))
        text.chop(1);
    if (text.isEmpty())
        return {};
    return TextParts::split(text, QLatin1Char('#'));
}

double amountOf(const QJsonValue& value)
{
    // A value that is neither a number nor a text (bool, null, missing) stays 0.
    double number = 0;
    if (value.isDouble()) {
        number = value.toDouble();
    } else if (value.isString()) {
        bool ok = false;
        number = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            return 0;
    }
    // "inf" and "nan" are numbers to the text reading; no amount is either.
    return std::isfinite(number) ? number : 0;
}

double lineTotal(const QJsonObject& costItem)
{
    // Each factor is already finite, but their product can overflow, e.g. 1e200 × 1e200 is
    // infinite and reads as 0.
    const double total = amountOf(costItem.value(QLatin1String("Number"))) *
                         amountOf(costItem.value(QLatin1String("MaterialPrice")));
    return std::isfinite(total) ? total : 0;
}

QString totalText(double total)
{
    // One decimal: a total of 71 shows as "71.0".
    return QString::number(std::isfinite(total) ? total : 0.0, 'f', 1);
}

QString costItemText(const QJsonObject& costItem)
{
    // Only a missing Remarks key shows "无"; a present but empty remark shows as empty.
    const QJsonValue remarks = costItem.value(QLatin1String("Remarks"));
    // Each outside text a run of its own, so that nothing in one reorders the rest of the line.
    return QStringLiteral("材料名称：%1")
               .arg(isolated(textOf(costItem.value(QLatin1String("MaterialName"))))) +
           QStringLiteral("   数量：%1").arg(numberText(costItem.value(QLatin1String("Number")))) +
           QStringLiteral("   单价：%1").arg(numberText(costItem.value(QLatin1String("MaterialPrice")))) +
           QStringLiteral("   总价:%1元").arg(totalText(lineTotal(costItem))) +
           QStringLiteral("   备注：%1")
               .arg(remarks.isUndefined() ? QStringLiteral("无") : isolated(textOf(remarks)));
}

QString numberText(const QJsonValue& value)
{
    // Fifteen significant digits give the short form: 98.5 shows as "98.5" and 30 as "30".
    if (value.isDouble() && std::isfinite(value.toDouble()))
        return QString::number(value.toDouble(), 'g', 15);
    // Shown inside the app's lines ("总共%1元"): a run of its own.
    return isolated(textOf(value));
}

} // namespace ServiceCodes
