#include "platform/ImageLoader.h"
#include "platform/Images.h"
#include "platform/Photo.h"
#include "platform/PhotoPickerTestSource.h"
#include "platform/WorkerPool.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/TestImages.h"
#include "tests/support/ThreadList.h"

#include <QMutex>
#include <QProcess>
#include <QtTest>

#include <algorithm>
#include <functional>

Q_DECLARE_METATYPE(std::function<bool()>)

// Background work runs a little below the main thread's priority, on every pool of the app and whatever the
// process's own priority: decoders that hold every core must never keep the main thread from one, nor fall so
// low that other programs starve them.
namespace {
constexpr int kWaitMs = TestWaits::kLimitMs;
// Set in the child process a row starts under `nice`: the nice value it was started at.
constexpr char kNiceVariable[] = "KESTRUNE_TEST_PROCESS_NICE";

} // namespace

class TestWorkerPool : public QObject
{
    Q_OBJECT

private slots:
    // The process as the suite started it, and as a CI runner may start it: under `nice`, in a process of
    // its own that runs the first row (the system's lowest priority leaves no room below the main thread).
    void jobsRunBelowTheMainThread_data()
    {
        QTest::addColumn<int>("processNice"); // -1: as started
        QTest::newRow("as started") << -1;
        QTest::newRow("process at nice 10") << 10;
        QTest::newRow("process at the lowest priority") << WorkerPool::kLowestNice;
    }
    void jobsRunBelowTheMainThread()
    {
        QFETCH(int, processNice);
        if (processNice >= 0) {
            const int own = ThreadList::mainThreadNice();
            if (own > processNice)
                QSKIP("this process runs lower already");
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(kNiceVariable), QString::number(processNice));
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(QStringLiteral("nice"), {QStringLiteral("-n"), QString::number(processNice - own),
                                                 QCoreApplication::applicationFilePath(),
                                                 QStringLiteral("jobsRunBelowTheMainThread:as started")});
            QVERIFY(child.waitForFinished(kWaitMs));
            const QByteArray output = child.readAll();
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
            return;
        }
        const int mainNice = ThreadList::mainThreadNice();
        // In the child: the process runs at the nice value it was started with.
        if (qEnvironmentVariableIsSet(kNiceVariable))
            QCOMPARE(mainNice, qEnvironmentVariableIntValue(kNiceVariable));
        QCOMPARE(WorkerPool::mainThreadNice(), mainNice);
        // A little below the main thread, whatever its priority: as far as the system allows.
        const int expected = std::min(mainNice + WorkerPool::kNiceStep, WorkerPool::kLowestNice);
        QVERIFY(expected > mainNice || mainNice == WorkerPool::kLowestNice);
        WorkerPool pool(QStringLiteral("test workers"), 3);
        QMutex mutex;
        QList<int> seen;
        QList<int> listed;
        for (int i = 0; i < 12; ++i) {
            pool.start([&] {
                const int nice = WorkerPool::currentThreadNice();
                // As the system lists this thread: named for its pool, lowered.
                const ThreadList::Thread self = ThreadList::currentThread();
                QMutexLocker locker(&mutex);
                seen.append(nice);
                listed.append(self.name == "test workers" ? self.nice : -1);
            });
        }
        // Waiting for the pool also ends its threads.
        QVERIFY(pool.waitForDone(kWaitMs));
        QCOMPARE(seen, QList<int>(12, expected));
        QCOMPARE(listed, QList<int>(12, expected));
        // The main thread keeps its priority.
        QCOMPARE(WorkerPool::currentThreadNice(), mainNice);
        QCOMPARE(ThreadList::mainThreadNice(), mainNice);
    }

    // Each pool of the app, after it has done its work as the app has it done: a little below the main
    // thread.
    void everyPoolOfTheAppRunsBelowTheMainThread_data()
    {
        QTest::addColumn<QByteArrayList>("pools");
        QTest::addColumn<int>("steps");
        QTest::addColumn<std::function<bool()>>("work");
        QTest::newRow("image loader: decoding")
            << QByteArrayList{"images"} << int(WorkerPool::kNiceStep) << std::function<bool()>([] {
                   FixtureServer server;
                   server.serveStatic("images/red.png", TestImages::filledPng({40, 20}, Qt::red),
                                      "image/png");
                   bool done = false;
                   QImage loaded;
                   ImageLoader::shared().load(server.url("images/red.png"), nullptr,
                                              [&](const QImage& image) {
                                                  loaded = image;
                                                  done = true;
                                              });
                   return QTest::qWaitFor([&] { return done; }, kWaitMs) && !loaded.isNull();
               });
        QTest::newRow("photos: picked files")
            << QByteArrayList{"photos"} << int(WorkerPool::kNiceStep) << std::function<bool()>([] {
                   PhotoPickerTestSource source;
                   QImage picture(400, 300, QImage::Format_RGB32);
                   picture.fill(Qt::blue);
                   const QString file = source.imageFile(picture);
                   bool done = false;
                   Photo::Loaded loaded;
                   Photo::loadFiles({file}, nullptr, [&](const Photo::Loaded& result) {
                       loaded = result;
                       done = true;
                   });
                   return QTest::qWaitFor([&] { return done; }, kWaitMs) && loaded.photos.size() == 1;
               });
        QTest::newRow("the app's pictures")
            << QByteArrayList{"pictures"} << int(WorkerPool::kNiceStep) << std::function<bool()>([] {
                   prefetchImages({QStringLiteral("defaultImg"), QStringLiteral("imgSelectBtn")});
                   return !imageNamed(QStringLiteral("defaultImg")).isNull() &&
                          !imageNamed(QStringLiteral("imgSelectBtn")).isNull();
               });
    }
    void everyPoolOfTheAppRunsBelowTheMainThread()
    {
        QFETCH(QByteArrayList, pools);
        QFETCH(int, steps);
        QFETCH(std::function<bool()>, work);
        const int mainNice = ThreadList::mainThreadNice();
        const int expected = std::min(mainNice + steps, WorkerPool::kLowestNice);
        QVERIFY(work());
        for (const QByteArray& pool : pools) {
            // Qt names a pool's threads for it as they start; each lowers itself before its first job, and
            // stays lowered until the pool ends it.
            const auto lowered = [&pool, expected] {
                const QList<int> nice = ThreadList::niceOf(pool);
                return !nice.isEmpty() && nice.count(expected) == nice.size();
            };
            QTRY_VERIFY2_WITH_TIMEOUT(lowered(), pool.constData(), kWaitMs);
        }
        QCOMPARE(ThreadList::mainThreadNice(), mainNice);
    }
};

QTEST_MAIN(TestWorkerPool)
#include "tst_workerpool.moc"
