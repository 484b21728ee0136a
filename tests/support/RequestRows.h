#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// A row of a request list as a server writes it, numbered `i`: one to four photos and none to two replies,
// with nulls where a server leaves fields out. The row that weighs the most per byte among the app's real
// lists, for what a real reply of many rows costs.
inline QJsonObject requestRow(int i)
{
    QJsonArray photos;
    for (int p = 0; p < 1 + i % 4; ++p)
        photos.append(
            QJsonObject{{"Path", QStringLiteral("/upload/2024/05/%1_%2.jpg").arg(i).arg(p)},
                        {"Thumb", p % 2 ? QJsonValue(QJsonValue::Null) : QJsonValue("/thumb.jpg")}});
    QJsonArray replies;
    for (int r = 0; r < i % 3; ++r)
        replies.append(QJsonObject{{"Content", QStringLiteral("已安排维修师傅上门处理,请保持电话畅通")},
                                   {"Time", "2024-05-01 10:30:00"},
                                   {"Name", r % 2 ? QJsonValue(QJsonValue::Null) : QJsonValue("赵师傅")}});
    return QJsonObject{{"ServiceID", QString::number(100000 + i)},
                       {"ServiceType", "1"},
                       {"Content", QStringLiteral("厨房水管漏水,地面积水严重,请尽快派人维修。")},
                       {"HouseName", QStringLiteral("翠湖花园 3栋2单元301")},
                       {"CreateTime", "2024-05-01 09:30:00"},
                       {"State", i % 5},
                       {"Amount", 12.5 + i},
                       {"Remark", i % 3 ? QJsonValue(QJsonValue::Null) : QJsonValue("无")},
                       {"WorkerName", QJsonValue(QJsonValue::Null)},
                       {"Photos", photos},
                       {"Replies", replies}};
}
