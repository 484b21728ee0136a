#include "service/complaints/ComplainList2ViewController.h"

#include "Common/net/JsonReading.h"
#include "Common/views/TypeItemView.h"

#include <QJsonObject>

namespace {
QJsonObject tab(const QString& title, qint64 type)
{
    return QJsonObject{{QStringLiteral("title"), title}, {QStringLiteral("statusId"), type}};
}
} // namespace

ComplainList2ViewController::ComplainList2ViewController(QWidget* parent) : ComplainOfficeList(parent) {}

void ComplainList2ViewController::viewDidLoad()
{
    ComplainOfficeList::viewDidLoad();
    setTitle(QStringLiteral("业主投诉"));
    m_statusArray = QJsonArray{tab(QStringLiteral("投诉"), 2), tab(QStringLiteral("咨询"), 3),
                               tab(QStringLiteral("其它"), 4)};
    m_currentType = 2;
    constexpr int stripHeight = 40;
    m_typeItemView = new TypeItemView(QRect(0, 0, width(), stripHeight), this);
    // Laying out the tabs chooses the first one; the rows are asked for when the list comes into view.
    m_typeItemView->udpateWithBtnList(m_statusArray, QStringLiteral("title"));
    m_typeItemView->setDelegate(this);
    m_typeItemView->show();
    createListTable(QRect(0, stripHeight, width(), height() - stripHeight), 0);
}

void ComplainList2ViewController::typeItemSelectBack(int index)
{
    if (index < 0 || index >= m_statusArray.size())
        return;
    m_currentType = intOf(m_statusArray.at(index).toObject().value(QStringLiteral("statusId")));
    // The rows of the other tab stay until this tab's rows arrive.
    reloadWithOverlayIfEmpty();
}
