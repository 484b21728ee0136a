#pragma once

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QTextOption>
#include <QVariantMap>

class QLabel;
class QWidget;
class TableViewCell;

// The helper hub shared by every screen: facts about the application and the device, the input rules of
// the forms, request-state names, text measurement for hand-made layouts, server addresses, links, phone
// calls and date helpers. The stateless helpers are static, so they can be called on the class or on the
// shared instance alike. Main thread only.
class FunctionManager : public QObject
{
    Q_OBJECT
public:
    static FunctionManager* sharedInstance();
    static void destroyInstance();

    // Facts of the build and the device.
    static QString getApplicationVersion();
    static QString getApplicationName();
    static QString getApplicationID();
    static QString bundleID();
    static QString getIosVersion();  // the operating system's version text
    static QString getDeviceModel(); // the machine field of uname()

    static void showAlertWithTitle(const QString& title, const QString& andText);
    static void showAlert(const QString& text);

    // Input rules. Each rule must hold for the whole text; a null text fails every rule.
    static bool validatePhone(const QString& phone);       // 10 characters or more
    static bool validatePassword(const QString& password); // 6 to 20 ASCII letters or digits
    static bool checkIsNum(const QString& text);           // 0 to 15 digits or points
    static bool validateEmail(const QString& email);
    static bool validateNickname(const QString& nickname); // 4 to 8 ideographs
    static bool validateIdentityCard(const QString& identityCard);

    // Name of a service request's state ("ServiceState" 1 to 7); "" for any other code.
    static QString repairNameByStatus(qint64 status);

    // The size the label's text needs in the label's font and wrapping, within the label's width and 999
    // points of height, plus 1 on each side. Any fixType other than 0 fixes the height at the label's and
    // finds the width within 999 points.
    static QSizeF getFitSizeWithLabel(const QLabel* label, int withFixType = 0);
    // The height of the label's text within its width, plus 2, cut to a whole number.
    static int heightForLabel(const QLabel* label);
    static int heightForStr(const QString& str, const QFont& andFont, QTextOption::WrapMode andLineBreakMode,
                            int andWidth);

    static QImage imageWithColor(const QColor& color);
    // The nearest list cell that holds the view, searching from its parent upward; nullptr when none.
    static TableViewCell* cellForChildView(QWidget* view);

    // The server's base URL followed by the path exactly as given. A result that would leave the base's
    // scheme, host or port is refused: null.
    static QString fullPathWithUrl(const QString& url);
    // Opens an http or https address in the system's browser; anything else does nothing.
    static bool openURL(const QString& url);
    // Calls the number (digits and "+*#-" of it); nothing for an empty number.
    static bool makeCall(const QString& phone);

    // Weekday of a "yyyy-MM-dd HH:mm:ss" text, 1 Sunday to 7 Saturday; 0 when it does not read.
    static int getWeekFromString(const QString& text);
    // The date cut to its whole hour, as "yyyy-MM-dd HH:mm:ss".
    static QString stringFromDate(const QDateTime& date);
    // The text read with the format; an invalid date when it does not fit.
    static QDateTime dateFromString(const QString& text, const QString& andFormat);
    // "year", "month", "day", "hour", "min", "second", "week" (week of the year, weeks starting on Sunday,
    // the first holding 1 January) and "weekday" (1 Sunday to 7 Saturday), each as decimal text.
    static QVariantMap getDateArrayWithTime(const QDateTime& date);

private:
    FunctionManager() = default;
};
