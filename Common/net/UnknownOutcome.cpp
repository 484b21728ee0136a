#include "Common/net/UnknownOutcome.h"

#include "Common/net/CallbackRequest.h"
#include "Common/net/NetDataManager.h"
#include "Common/net/NetLog.h"
#include "platform/NotificationCenter.h"
#include "platform/ProgressHud.h"

#include <QObject>

const QString UnknownOutcome::kMessage = QStringLiteral("提交结果未知，请刷新后查看");
const QString UnknownOutcome::kRefreshNotification = QStringLiteral("refreshAfterUnknownOutcome");

namespace {
// One report: holds the window's input from the report until the requests the lists sent for it are gone
// (answered, failed or cancelled). It lives under the request layer, so it goes with it.
class Refresh : public QObject
{
public:
    Refresh(int act, QObject* parent) : QObject(parent), m_act(act) { ProgressHud::holdInput(); }
    ~Refresh() override { release(); }

    // Asks the lists again, at once: with none to ask, input is free again as after any failure.
    void start()
    {
        NetDataManager* net = NetDataManager::sharedInstance();
        const QMetaObject::Connection queued =
            connect(net, &NetDataManager::requestQueued, this, [this](CallbackRequest* request) {
                ++m_pending;
                // Every request is deleted once it was handled, whichever way it ended.
                connect(request, &QObject::destroyed, this, [this] {
                    if (--m_pending == 0)
                        finish();
                });
            });
        NotificationCenter::defaultCenter().post(UnknownOutcome::kRefreshNotification, nullptr,
                                                 {{QStringLiteral("act"), m_act}});
        disconnect(queued);
        qCInfo(lcNet) << "outcome unknown, act" << m_act << "; lists asked again:" << m_pending;
        if (m_pending == 0)
            finish();
    }

private:
    void finish()
    {
        // Over whatever the lists showed meanwhile.
        ProgressHud::showError(UnknownOutcome::kMessage);
        release();
        deleteLater();
    }

    void release()
    {
        if (m_holds) {
            m_holds = false;
            ProgressHud::releaseInput();
        }
    }

    const int m_act;
    int m_pending = 0;
    bool m_holds = true;
};
} // namespace

void UnknownOutcome::report(int act)
{
    ProgressHud::showError(kMessage);
    (new Refresh(act, NetDataManager::sharedInstance()))->start();
}
