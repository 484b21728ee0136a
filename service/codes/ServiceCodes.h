#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

// The codes of a service request and the readings every service screen shares. Codes from the server are
// read with codeOf(); no code (nullopt: a value that is not a whole number) reads as a code outside every
// table. Each text function gives the empty text for a code outside its table unless it says otherwise.
namespace ServiceCodes {

// Category ("ServiceType" on submission and in list filters): 1 repair, 2 complaint, 3 consultation,
// 4 other. The form's title and the rows of the two service centres.
QString categoryTitle(std::optional<qint64> category);
QString residentCentreRow(std::optional<qint64> category);
QString staffCentreRow(std::optional<qint64> category);
// The complaint detail's title ("投诉详情", "咨询详情", "详情"); empty for repairs and unknown codes.
QString complaintDetailTitle(std::optional<qint64> category);

// Payment kind chosen at dispatch ("ServiceType" of the dispatch): 1 "有偿维修", 2 "无偿维修".
QString paymentKindChoice(std::optional<qint64> kind);
// The same kind as the staff head view shows it: "有偿服务", "无偿服务", "未填写" for anything else.
QString paymentKindText(std::optional<qint64> kind);

// "ServiceState" 1 to 7.
QString stateName(std::optional<qint64> state);
inline constexpr qint64 kStateRatable = 5; // from here the resident may rate
inline constexpr qint64 kStatePaid = 6;    // from here the details show costs
inline constexpr qint64 kStateFinished = 7;

// "IsTimely": -1 "未评价", 0 "不及时", 1 "及时".
QString timelyText(std::optional<qint64> isTimely);
// "Satisfied": 0 "未评价", 1 "满意", 2 "一般", 3 "不满意".
QString satisfiedText(std::optional<qint64> satisfied);

// The worker's own order tabs ("IsComplete" of the worker list): 0 "已接单", 1 "维修中", 2 "已完成".
QString workerTabName(std::optional<qint64> tab);
// The finance list's tabs ("Type"): 0 "未审批", 1 "已审批".
QString financeTabName(std::optional<qint64> tab);

// A path list of photos: an array of texts is taken as it is; a text loses one trailing "#" and is split
// at "#"; anything else (missing, empty, a number) gives no paths.
QStringList photoPaths(const QJsonValue& value);

// A quantity or unit price as the line total reads it: a number, or a text holding one; anything else 0, as
// is a value that is no finite number ("inf", "nan", "1e309").
double amountOf(const QJsonValue& value);
// "Number" × "MaterialPrice" of a cost item, in double precision; 0 when the product is not finite.
double lineTotal(const QJsonObject& costItem);
// A total as the cost lines show it, with one decimal ("7.0"); a total that is no finite number shows as an
// unreadable amount does, "0.0".
QString totalText(double total);
// The text of a cost item: name, quantity, unit price, line total with one decimal and remark ("无" when
// the item has none).
QString costItemText(const QJsonObject& costItem);
// A number the server sends to be shown ("ServiceID", "LaborCost", "TotalCost"): its decimal text, the
// shortest that reads back the same (98.5, 30); a text is shown as it came, isolated (it stands in the
// app's lines); anything else, a number that is not finite included, as textOf() reads it.
QString numberText(const QJsonValue& value);

} // namespace ServiceCodes
