#include "sample-server/LongTextProbe.h"
#include "tests/support/RawHttp.h"
#include "tests/support/SampleServerProcess.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

// The sample server's probe, as the sweep of what the app sends back starts it: which texts of the replies
// come back in requests, and whether a request carries a run of a reply's text made long.
namespace {
constexpr int kWaitMs = TestWaits::kLimitMs;
// A small bound keeps the bodies small; the app's is TextBound::kMostChars.
constexpr qsizetype kBound = 100;
const QString kReplying = QStringLiteral("services/GetUpdateInfo.ashx");
const QString kSending = QStringLiteral("services/GetAdvertising.ashx");

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

struct Probed
{
    QTemporaryDir dir;
    SampleServerProcess server;

    bool start(const QStringList& probe)
    {
        const QByteArray reply =
            QJsonDocument(QJsonObject{
                              {"isSuccess", 1},
                              {"Data", QJsonObject{{"Id", "v-77"},
                                                   {"Items", "甲#乙#丙"},
                                                   {"Rows", QJsonArray{QJsonObject{{"Code", "c-9"}}}}}},
                          })
                .toJson();
        return dir.isValid() && writeFile(dir.filePath("data/" + kReplying + ".json"), reply) &&
               writeFile(dir.filePath("data/" + kSending + ".json"), R"({"isSuccess":1})") &&
               server.start(QStringList{"--probe-log", dir.filePath("probe.log"), "--probe-bound",
                                        QString::number(kBound)} +
                                probe,
                            dir.filePath("data"));
    }

    RawHttp::Answer post(const QString& path, const QByteArray& body,
                         const QByteArray& contentType = "application/json")
    {
        const QByteArray request =
            "POST /" + path.toUtf8() +
            " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Type: " + contentType +
            "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        return RawHttp::exchange(server.port(), request, kWaitMs);
    }

    RawHttp::Answer postJson(const QString& path, const QJsonObject& body)
    {
        return post(path, QJsonDocument(body).toJson());
    }

    QList<QStringList> lines(const QString& kind)
    {
        QFile f(dir.filePath("probe.log"));
        QList<QStringList> found;
        if (!f.open(QIODevice::ReadOnly))
            return found;
        for (const QByteArray& line : f.readAll().split('\n')) {
            const QStringList words = QString::fromUtf8(line).split('\t');
            if (words.value(0) == kind)
                found << words.mid(1);
        }
        return found;
    }
};
} // namespace

class TestLongTextProbe : public QObject
{
    Q_OBJECT

private slots:
    // A request's text matches a reply's answered before it: the same text, or one part of texts joined
    // with "#" on either side; the place of each is named, the latest reply counted.
    void recordsWhichReplyTextsComeBack()
    {
        Probed p;
        QVERIFY2(p.start({"--probe-record"}), qPrintable(p.server.errorString()));
        // Before any reply: nothing of it can come back.
        QCOMPARE(p.postJson(kSending, {{"Early", "v-77"}}).status, 200);
        QCOMPARE(p.postJson(kReplying, {}).status, 200);
        QCOMPARE(
            p.postJson(kSending, {{"A", "v-77"}, {"B", QJsonArray{"x", QJsonObject{{"C", "乙"}}}}}).status,
            200);
        QCOMPARE(
            p.post(kSending, "F=" + QUrl::toPercentEncoding("c-9#zz"), "application/x-www-form-urlencoded")
                .status,
            200);
        const QString from = kReplying + '|';
        QCOMPARE(p.lines("match"),
                 (QList<QStringList>{{from + "Data.Id", kSending, "A", "0", "4"},
                                     {from + "Data.Items", kSending, "B[1].C", "0", "1"},
                                     {from + "Data.Rows.0.Code", kSending, "F", "1", "3"}}));
        QVERIFY(p.lines("cut").isEmpty());
    }

    // The named text of the action's reply is made long each time it is answered; a request carrying a run
    // of it, wherever it stands, is reported with its length; other texts, digits included, are not.
    void lengthensATextAndFindsItComingBack()
    {
        Probed p;
        QVERIFY2(p.start({"--probe-lengthen", kReplying + "|Data.Rows.0.Code"}),
                 qPrintable(p.server.errorString()));
        const RawHttp::Answer answer = p.postJson(kReplying, {});
        const QString code = QJsonDocument::fromJson(answer.body)
                                 .object()
                                 .value("Data")
                                 .toObject()
                                 .value("Rows")
                                 .toArray()
                                 .at(0)
                                 .toObject()
                                 .value("Code")
                                 .toString();
        QCOMPARE(code, LongTextProbe::longText(kBound));
        QCOMPARE(code.size(), 2 * kBound);
        QVERIFY(code.at(kBound - 1).isHighSurrogate());
        QCOMPARE(p.lines("lengthened"), QList<QStringList>{{kReplying}});

        const QString cut = code.left(kBound - 1);
        QCOMPARE(
            p.postJson(kSending, {{"List", QJsonArray{QJsonObject{{"Kept", cut}}}}, {"Own", "13800000001"}})
                .status,
            200);
        QCOMPARE(p.post(kSending, "F=" + QUrl::toPercentEncoding("x#" + code.mid(kBound / 2, 45)),
                        "application/x-www-form-urlencoded")
                     .status,
                 200);
        QCOMPARE(p.postJson(kSending, {{"Digits", QStringLiteral("0123456789").repeated(3)}}).status, 200);
        QCOMPARE(p.lines("cut"), (QList<QStringList>{{kSending, "List[0].Kept", QString::number(kBound - 1)},
                                                     {kSending, "F", "47"}}));
        QCOMPARE(p.lines("request").size(), 4);
    }
};

QTEST_MAIN(TestLongTextProbe)
#include "tst_longtextprobe.moc"
