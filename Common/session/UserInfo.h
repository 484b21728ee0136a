#pragma once

#include "Common/session/RecordProperty.h"

#include <QJsonArray>
#include <QString>

#include <optional>

struct HouseInfo;

// The resident account of the session. Public fields, declared in the order the local store uses for its
// columns; the password and the session string are kept in the credential store, not in the table.
struct UserInfo
{
    Q_GADGET
    Q_PROPERTY(bool isLogin MEMBER isLogin)
    Q_PROPERTY(QString userId MEMBER userId)
    Q_PROPERTY(QString password MEMBER password)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(int sexType MEMBER sexType)
    Q_PROPERTY(QString birthday MEMBER birthday)
    Q_PROPERTY(QString photo MEMBER photo)
    Q_PROPERTY(QString phone MEMBER phone)
    Q_PROPERTY(QString qq MEMBER qq)
    Q_PROPERTY(QString weChat MEMBER weChat)
    Q_PROPERTY(QString email MEMBER email)
    Q_PROPERTY(qint64 departId MEMBER departId)
    Q_PROPERTY(double longitude MEMBER longitude)
    Q_PROPERTY(double latitude MEMBER latitude)
    Q_PROPERTY(bool rememberPass MEMBER rememberPass)
    Q_PROPERTY(int age MEMBER age)
    Q_PROPERTY(int coin MEMBER coin)
    Q_PROPERTY(QString session MEMBER session)
    Q_PROPERTY(qint64 salary MEMBER salary)
    Q_PROPERTY(QString job MEMBER job)
    Q_PROPERTY(QString duty MEMBER duty)
    Q_PROPERTY(OptionalList interestArray MEMBER interestArray)
    Q_PROPERTY(quint64 userType MEMBER userType)
    Q_PROPERTY(qint64 currentHouseId MEMBER currentHouseId)
    Q_PROPERTY(qint64 currentCourtId MEMBER currentCourtId)
    Q_PROPERTY(bool isExamYL MEMBER isExamYL)
    Q_PROPERTY(bool isExamYH MEMBER isExamYH)
    Q_PROPERTY(qint64 dbId MEMBER dbId)

public:
    bool isLogin = false;
    QString userId;
    QString password; // never logged
    QString name;
    int sexType = 0; // 1 female, anything else male
    QString birthday;
    QString photo; // server-relative path
    QString phone;
    QString qq;
    QString weChat;
    QString email;
    qint64 departId = 0;
    double longitude = 0;
    double latitude = 0;
    bool rememberPass = false;
    int age = 0;
    int coin = 0;
    QString session; // never logged
    qint64 salary = 0;
    QString job;
    QString duty;
    OptionalList interestArray; // dictionaries with "SpecialtyID" and "SpecialtyName"
    quint64 userType = 0;
    qint64 currentHouseId = 0;
    qint64 currentCourtId = 0;
    bool isExamYL = false;
    bool isExamYH = false;
    qint64 dbId = 0;

    // "女" for sexType 1, else "男".
    QString sexInfo() const;
    // ServerBaseURL followed by photo; null when there is no photo.
    QString photoPath() const;
    // The "SpecialtyName" values of interestArray joined by ",", for display: each isolated, so that marks in
    // one name never turn the names after it.
    QString interestString() const;
    // The session's house with both currentHouseId and currentCourtId; nullopt when none matches.
    std::optional<HouseInfo> currentHouse() const;

    static QList<RecordProperty> propertyList() { return RecordProperty::listOf(staticMetaObject); }
    QVariant valueForKey(const QString& key) const
    {
        return RecordProperty::read(staticMetaObject, this, key);
    }
    bool setValueForKey(const QString& key, const QVariant& value)
    {
        return RecordProperty::write(staticMetaObject, this, key, value);
    }

    bool operator==(const UserInfo&) const = default;
};
