/*
 * Tests the process-wide default notification centre. Observers register a handler under a name,
 * optionally with a sender filter. A post calls the matching handlers within the call, in the
 * order they were added. Entries go away by explicit removal, for one name or all, or when the
 * observer object is destroyed. Removals made during a post already hold for that post, while
 * additions made during a post take effect only from the next post.
 */
#include "platform/NotificationCenter.h"

#include <QtTest>

#include <memory>

// Each test uses its own names, so registrations left in the shared centre by another test never answer.
class TestNotificationCenter : public QObject
{
    Q_OBJECT

private:
    // Observers are stack objects, so they die when each test returns; as
    // aDestroyedObserverIsDropped shows, their entries go with them.
    NotificationCenter& center() { return NotificationCenter::defaultCenter(); }

private slots:
    void handlersRunOnlyForTheirName()
    {
        QObject observer;
        QStringList heard;
        center().addObserver(&observer, "nc.alpha", [&](const Notification& n) { heard << "a:" + n.name; });
        center().addObserver(&observer, "nc.beta", [&](const Notification& n) { heard << "b:" + n.name; });

        center().post("nc.alpha");
        QCOMPARE(heard, QStringList{"a:nc.alpha"});
        // A name nobody observes is posted without effect.
        center().post("nc.gamma");
        QCOMPARE(heard, QStringList{"a:nc.alpha"});
        center().post("nc.beta");
        center().post("nc.alpha");
        // Interleaved posts show each name reaching only its own handler, once per post.
        QCOMPARE(heard, QStringList({"a:nc.alpha", "b:nc.beta", "a:nc.alpha"}));
    }

    void everyObserverOfANameHearsItInTheOrderAdded()
    {
        QObject first, second;
        QStringList heard;
        center().addObserver(&first, "nc.order", [&](const Notification&) { heard << "first"; });
        center().addObserver(&second, "nc.order", [&](const Notification&) { heard << "second"; });
        center().post("nc.order");
        QCOMPARE(heard, QStringList({"first", "second"}));
    }

    void userInfoAndSenderReachTheHandler()
    {
        QObject observer, sender;
        Notification got;
        int calls = 0;
        center().addObserver(&observer, "nc.info", [&](const Notification& n) {
            // Copying the notification lets the checks after post read what the last delivery
            // carried.
            got = n;
            ++calls;
        });
        // The nested map and the non-ASCII text show the map arriving unchanged, not just its top
        // level.
        const QVariantMap info{
            {"Amount5", 3}, {"text", QStringLiteral("房产已切换")}, {"nested", QVariantMap{{"k", true}}}};
        center().post("nc.info", &sender, info);
        QCOMPARE(calls, 1);
        QCOMPARE(got.name, QStringLiteral("nc.info"));
        QCOMPARE(got.object, &sender);
        QCOMPARE(got.userInfo, info);

        // With no sender or info passed, the handler sees a null object and an empty map rather
        // than the values of the previous post.
        center().post("nc.info");
        QCOMPARE(calls, 2);
        QCOMPARE(got.object, nullptr);
        QVERIFY(got.userInfo.isEmpty());
    }

    void objectFilterLetsOnlyThatSenderThrough_data()
    {
        // The column indexes the senders array built in the test function.
        QTest::addColumn<int>("sender"); // 0 none, 1 the watched object, 2 another object
        QTest::addColumn<bool>("filteredHears");
        QTest::newRow("watched sender") << 1 << true;
        QTest::newRow("other sender") << 2 << false;
        QTest::newRow("no sender") << 0 << false;
    }
    void objectFilterLetsOnlyThatSenderThrough()
    {
        QFETCH(int, sender);
        QFETCH(bool, filteredHears);
        QObject observer, watched, other;
        int filtered = 0, unfiltered = 0;
        // The fourth argument limits this handler to posts whose sender is the watched object; a
        // post with no sender does not match it.
        center().addObserver(
            &observer, "nc.filter", [&](const Notification&) { ++filtered; }, &watched);
        // The same observer registers again for the same name, and both handlers are kept.
        center().addObserver(&observer, "nc.filter", [&](const Notification&) { ++unfiltered; });

        QObject* const senders[] = {nullptr, &watched, &other};
        center().post("nc.filter", senders[sender]);
        QCOMPARE(filtered, filteredHears ? 1 : 0);
        QCOMPARE(unfiltered, 1); // no filter: every sender is heard
    }

    void aDestroyedFilterObjectLetsNothingThrough()
    {
        QObject observer;
        int calls = 0;
        auto watched = std::make_unique<QObject>();
        center().addObserver(
            &observer, "nc.deadfilter", [&](const Notification&) { ++calls; }, watched.get());
        // Once the filter object is gone, the handler hears neither a post with no sender nor one
        // from a stranger; the filter does not widen to every sender.
        watched.reset();

        center().post("nc.deadfilter");
        QObject stranger;
        center().post("nc.deadfilter", &stranger);
        QCOMPARE(calls, 0);
    }

    void aDestroyedObserverIsDropped()
    {
        int calls = 0;
        auto observer = std::make_unique<QObject>();
        QObject survivor;
        int survivorCalls = 0;
        center().addObserver(observer.get(), "nc.dead", [&](const Notification&) { ++calls; });
        center().addObserver(observer.get(), "nc.dead.other", [&](const Notification&) { ++calls; });
        center().addObserver(&survivor, "nc.dead", [&](const Notification&) { ++survivorCalls; });
        // The count is per registration for the name, here one from each observer.
        QCOMPARE(center().observerCount("nc.dead"), 2);

        observer.reset();
        // Destroying the observer removes its entries for every name at once, with no post needed.
        QCOMPARE(center().observerCount("nc.dead"), 1);
        QCOMPARE(center().observerCount("nc.dead.other"), 0);
        center().post("nc.dead");
        center().post("nc.dead.other");
        QCOMPARE(calls, 0);
        QCOMPARE(survivorCalls, 1);
    }

    void removeObserverByNameKeepsItsOtherNames()
    {
        QObject observer, other;
        QStringList heard;
        center().addObserver(&observer, "nc.rm.one", [&](const Notification&) { heard << "one"; });
        center().addObserver(&observer, "nc.rm.two", [&](const Notification&) { heard << "two"; });
        center().addObserver(&other, "nc.rm.one", [&](const Notification&) { heard << "other"; });

        // Given a name, removal touches only that observer's entry for that name.
        center().removeObserver(&observer, "nc.rm.one");
        center().post("nc.rm.one");
        center().post("nc.rm.two");
        QCOMPARE(heard, QStringList({"other", "two"}));

        // Without a name, every remaining entry of the observer goes.
        center().removeObserver(&observer);
        heard.clear();
        center().post("nc.rm.one");
        center().post("nc.rm.two");
        QCOMPARE(heard, QStringList{"other"});
        QCOMPARE(center().observerCount("nc.rm.two"), 0);
    }

    void anObserverRemovedDuringAPostDoesNotRun()
    {
        QObject first, second;
        QStringList heard;
        center().addObserver(&first, "nc.during.rm", [&](const Notification&) {
            heard << "first";
            // The second observer was registered when the post began, yet it must not be called
            // once an earlier handler has removed it.
            center().removeObserver(&second);
        });
        center().addObserver(&second, "nc.during.rm", [&](const Notification&) { heard << "second"; });

        center().post("nc.during.rm");
        QCOMPARE(heard, QStringList{"first"});
    }

    void anObserverDestroyedDuringAPostDoesNotRun()
    {
        QObject first;
        auto second = std::make_unique<QObject>();
        QStringList heard;
        center().addObserver(&first, "nc.during.kill", [&](const Notification&) {
            heard << "first";
            // Destroying the observer mid-post skips its handler in the same way as removing it.
            second.reset();
        });
        center().addObserver(second.get(), "nc.during.kill", [&](const Notification&) { heard << "second"; });

        center().post("nc.during.kill");
        QCOMPARE(heard, QStringList{"first"});
    }

    void aHandlerMayRemoveItselfWhileRunning()
    {
        QObject observer;
        int calls = 0;
        center().addObserver(&observer, "nc.self", [&](const Notification& n) {
            ++calls;
            // The handler removes its own entry while it runs; the second post finds nothing, so
            // calls stays 1.
            center().removeObserver(&observer, n.name);
        });
        center().post("nc.self");
        center().post("nc.self");
        QCOMPARE(calls, 1);
    }

    void anObserverAddedDuringAPostHearsOnlyLaterPosts()
    {
        QObject first, late;
        QStringList heard;
        center().addObserver(&first, "nc.during.add", [&](const Notification&) {
            heard << "first";
            // The guard adds late only once. On the first post the count is 1, so late is added
            // but not called. On the second post the count is 2, so nothing is added, and first
            // runs, then late.
            if (center().observerCount("nc.during.add") == 1)
                center().addObserver(&late, "nc.during.add", [&](const Notification&) { heard << "late"; });
        });

        center().post("nc.during.add");
        QCOMPARE(heard, QStringList{"first"});
        center().post("nc.during.add");
        QCOMPARE(heard, QStringList({"first", "first", "late"}));
    }

    void aPostFromInsideAHandlerIsDelivered()
    {
        QObject observer;
        QStringList heard;
        center().addObserver(&observer, "nc.outer", [&](const Notification&) {
            heard << "outer";
            // The nested post is delivered before the outer handler returns, so "inner:outer"
            // follows "outer" inside one outer post.
            center().post("nc.inner", nullptr, {{"from", "outer"}});
        });
        center().addObserver(&observer, "nc.inner", [&](const Notification& n) {
            heard << "inner:" + n.userInfo.value("from").toString();
        });

        center().post("nc.outer");
        QCOMPARE(heard, QStringList({"outer", "inner:outer"}));
    }

    void observersWithoutAHandlerOrObjectAreIgnored()
    {
        QObject observer;
        // Both a null observer and an empty handler are refused at registration, so neither
        // counts.
        center().addObserver(nullptr, "nc.invalid", [](const Notification&) { QFAIL("must not run"); });
        center().addObserver(&observer, "nc.invalid", NotificationCenter::Handler());
        QCOMPARE(center().observerCount("nc.invalid"), 0);
        center().post("nc.invalid"); // nothing to call, and nothing crashes
    }
};

QTEST_MAIN(TestNotificationCenter)
#include "tst_notificationcenter.moc"
