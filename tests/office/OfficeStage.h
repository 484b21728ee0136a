#pragma once
// The common ground of the property-office screen tests: a signed-in staff member (or resident), a fixture
// server the app talks to, a stack with a blank screen at its bottom, and readings of what the screens show.
#include "Common/net/JsonReading.h"
#include "Common/views/SuperViewController.h"
#include "platform/Alert.h"
#include "platform/NavigationController.h"
#include "platform/TableViewCell.h"
#include "tests/app/SignInFixture.h"

#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace OfficeStage {

inline const QString kSession = QStringLiteral("S-office");

inline void signInStaff(const QString& workerId = QStringLiteral("13900000001"), qint64 courtId = 7,
                        const QString& courtName = QStringLiteral("翠湖花园"))
{
    ModelsManager* models = ModelsManager::sharedInstance();
    models->setUserType(2);
    WorkerInfo& worker = models->workerInfo();
    worker.workerId = workerId;
    worker.name = QStringLiteral("赵主管");
    worker.isLogin = true;
    worker.session = kSession;
    worker.courtId = courtId;
    worker.courtName = courtName;
    worker.organizationId = 1;
}

inline QJsonObject ok(const QJsonValue& data, const QString& result = QStringLiteral("操作成功"))
{
    return QJsonObject{{"isSuccess", 1}, {"Result", result}, {"Data", data}};
}

inline QJsonObject failed(const QString& result = QStringLiteral("操作失败"), int code = 0)
{
    return QJsonObject{{"isSuccess", code}, {"Result", result}};
}

// Envelopes of every shape a screen must survive, each with what the overlay then says (empty: nothing).
struct BadShape
{
    const char* tag;
    QJsonObject reply;
    QString overlay;
};

inline QList<BadShape> badShapes()
{
    return {
        {"Data a text", QJsonObject{{"isSuccess", 1}, {"Data", "x"}}, {}},
        {"Data a dictionary", QJsonObject{{"isSuccess", "1"}, {"Data", QJsonObject{{"a", 1}}}}, {}},
        {"rows of the wrong type",
         QJsonObject{{"isSuccess", 1}, {"Data", QJsonArray{1, "x", QJsonArray{}}}},
         {}},
        {"no isSuccess", QJsonObject{{"Result", "异常"}}, QStringLiteral("异常")},
        {"isSuccess a dictionary", QJsonObject{{"isSuccess", QJsonObject{}}, {"Result", 7}},
         QStringLiteral("7")},
    };
}

inline bool tipShown(SuperViewController* screen)
{
    return screen->tipLabel() && screen->tipLabel()->isVisible();
}

inline QString overlay()
{
    return ProgressHud::isVisible() ? ProgressHud::text() : QString();
}

// Reads every row of section 0 as shown, scrolling it into view first (cells are reused, so each is read
// while it shows its row).
template <class Cell, class Read> QStringList readRows(TableView* table, Read read)
{
    QStringList list;
    for (int row = 0; row < table->numberOfRowsInSection(0); ++row) {
        table->scrollToRowAtIndexPath({0, row});
        table->layoutIfNeeded();
        auto* cell = static_cast<Cell*>(table->cellForRowAtIndexPath({0, row}));
        list << (cell ? read(cell) : QStringLiteral("<not shown>"));
    }
    return list;
}

// Taps the row as a finger would.
inline void tapRow(TableView* table, int row)
{
    table->selectRowAtIndexPath({0, row});
}

} // namespace OfficeStage
