#include "Common/net/CallbackRequest.h"

#include <QJsonArray>
#include <QtTest>

#include <memory>

namespace {
// A reply that takes a while to read: a list of 400 000 short texts (4.4 MB).
QByteArray longReply()
{
    return "{\"isSuccess\":1,\"Data\":[" + QByteArray("\"abcdefgh\",").repeated(400000) + "0]}";
}

const QByteArray kShortReply = R"({"isSuccess":1,"Data":null})";
} // namespace

// Replies are read off the main thread and handed back to it (CallbackRequest::endWithResponse): in the order
// their transfers ended, whatever each takes to read, and never to a request cancelled or deleted meanwhile.
class TestReplyHandOff : public QObject
{
    Q_OBJECT

    std::unique_ptr<CallbackRequest> request()
    {
        return std::make_unique<CallbackRequest>(QUrl(QStringLiteral("http://127.0.0.1/a.ashx")), 1,
                                                 QJsonObject());
    }

private slots:
    void repliesAreHandedOnInTheOrderTheyCame()
    {
        const auto first = request();
        const auto second = request();
        const auto third = request();
        QList<CallbackRequest*> ended;
        for (CallbackRequest* r : {first.get(), second.get(), third.get()})
            connect(r, &CallbackRequest::ended, this, [&ended](CallbackRequest* e) { ended.append(e); });
        // The long reply is still being read when the short one, and an empty one, come.
        first->endWithResponse(200, longReply());
        second->endWithResponse(404, kShortReply);
        third->endWithResponse(200, QByteArray());
        QVERIFY(ended.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 3, TestWaits::kLimitMs);
        QCOMPARE(ended, (QList<CallbackRequest*>{first.get(), second.get(), third.get()}));

        QCOMPARE(first->state(), CallbackRequest::State::Finished);
        QCOMPARE(first->reply()->value("Data").toArray().size(), 400001);
        QCOMPARE(second->responseStatusCode(), 404);
        QCOMPARE(*second->reply(), QJsonObject({{"isSuccess", 1}, {"Data", ""}}));
        QCOMPARE(third->receivedBytes(), 0);
        QVERIFY(!third->reply());
    }

    void aRequestCancelledOrDeletedWhileItsReplyIsReadHearsNothing()
    {
        const auto cancelled = request();
        auto deleted = request();
        const auto after = request();
        int endings = 0;
        for (CallbackRequest* r : {cancelled.get(), deleted.get(), after.get()})
            connect(r, &CallbackRequest::ended, this, [&endings] { ++endings; });
        cancelled->endWithResponse(200, longReply());
        deleted->endWithResponse(200, longReply());
        cancelled->cancel();
        deleted.reset();
        // The request after them is handed on once their turns have passed.
        after->endWithResponse(200, kShortReply);
        QTRY_COMPARE_WITH_TIMEOUT(after->state(), CallbackRequest::State::Finished, TestWaits::kLimitMs);
        QCOMPARE(endings, 1);
        QCOMPARE(cancelled->state(), CallbackRequest::State::Cancelled);
        QVERIFY(!cancelled->reply());
    }
};

QTEST_MAIN(TestReplyHandOff)
#include "tst_replyhandoff.moc"
