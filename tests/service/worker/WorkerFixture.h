#pragma once

// What the worker screen tests share: the signed-in repair worker, numbered camera frames, and an order
// row as the worker's list hands it over.

#include "Common/session/ModelsManager.h"
#include "tests/service/ServiceFixture.h"

#include <QFont>
#include <QImage>
#include <QPainter>

namespace WorkerFixture {

inline void signInWorker()
{
    ModelsManager::destroyInstance();
    ModelsManager* models = ModelsManager::sharedInstance();
    WorkerInfo worker;
    worker.workerId = QStringLiteral("13900000002");
    worker.name = QStringLiteral("李师傅");
    worker.session = QStringLiteral("S-worker");
    worker.userType = 2;
    worker.courtId = 7;
    models->setWorkerInfo(worker);
    models->setUserType(2);
}

inline QImage numbered(int n)
{
    QImage image(120, 90, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((n * 37) % 360, 160, 230));
    QPainter painter(&image);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(48);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(n));
    return image;
}

inline QList<Photo> photos(int count)
{
    QList<Photo> list;
    for (int i = 1; i <= count; ++i)
        list << Photo::fromImage(numbered(i));
    return list;
}

// An order of the worker as the list row carries it.
inline QJsonObject orderRow(qint64 id, qint64 state)
{
    QJsonObject row = ServiceFixture::requestRow(id, state);
    row["UserName"] = "王建国";
    row["UserTel"] = "13800000001";
    row["HouseInfo"] = "翠湖花园3号楼2单元";
    row["ExpectReachTime"] = "2026-12-08 09:30";
    row["ActualReachTime"] = "";
    row["ExpectCompleteTime"] = "";
    row["CompleteTime"] = "";
    row["ActualReachPic"] = "";
    row["CompletePic"] = "";
    row["Remarks"] = "";
    return row;
}

} // namespace WorkerFixture
