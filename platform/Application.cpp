#include "platform/Application.h"

#include "platform/ApplicationDelegate.h"
#include "platform/MainScreen.h"
#include "platform/MainWindow.h"
#include "platform/NavigationController.h"
#include "platform/Screen.h"
#include "platform/UserDefaults.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QRandomGenerator>
#include <QSettings>
#include <QTimer>
#include <QTranslator>

#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

Q_LOGGING_CATEGORY(lcApplication, "kestrune.platform")

namespace {
// Blocks of at least this size are mapped on their own, and unmapped when freed.
[[maybe_unused]] constexpr int kMappedBlockBytes = 1024 * 1024;
// Free memory past this at a heap's top goes back to the system (glibc's own starting value).
[[maybe_unused]] constexpr int kKeptFreeBytes = 128 * 1024;
// While image work runs: glibc's own upper bounds, where its adjustment would take them one block at a time.
[[maybe_unused]] constexpr int kImageWorkMappedBytes = 32 * 1024 * 1024;
[[maybe_unused]] constexpr int kImageWorkKeptFreeBytes = 2 * kImageWorkMappedBytes;

// A block of a thread's heap, kept while image work runs. glibc hands back the free memory at the top of a
// thread's heap (other than the main thread's) only inside free(), when a block of that heap, freed, makes
// 64 KiB or more with the free memory beside it; malloc_trim() gives back the main heap's top and the free
// pages inside every heap, never another heap's top, so what a transfer or a decoder freed there under the
// raised limits stayed with the process. Each thread that image work runs on keeps such a block with the
// policy; freed once the application's limits are back, from whichever thread, it hands back what that heap
// kept at its top. Well below the size blocks are mapped at, so that it comes from the thread's heap.
[[maybe_unused]] constexpr std::size_t kHeapBlockBytes = 128 * 1024;

// How many ImageWork scopes are open, on any thread, and the blocks of the heaps they ran on.
struct AllocatorPolicy
{
    std::mutex mutex;
    int imageWork = 0;
    std::vector<void*> heapBlocks;
    // Counts the times the blocks were freed: a thread keeps a new block once in each round.
    quint64 heapRound = 1;

    // At exit: blocks of image work that ended without a turn of the main thread after it.
    ~AllocatorPolicy()
    {
        for (void* block : heapBlocks)
            std::free(block);
    }
};

AllocatorPolicy& allocatorPolicy()
{
    static AllocatorPolicy policy;
    return policy;
}

// Called with the policy's mutex held, so that two threads' changes land in the order they were counted.
void applyAllocatorLimits([[maybe_unused]] bool imageWork)
{
#if defined(__GLIBC__)
    // Set explicitly, either threshold also stops glibc's own adjustment of both.
    mallopt(M_MMAP_THRESHOLD, imageWork ? kImageWorkMappedBytes : kMappedBlockBytes);
    mallopt(M_TRIM_THRESHOLD, imageWork ? kImageWorkKeptFreeBytes : kKeptFreeBytes);
#endif
}

// Called with the policy's mutex held, on the thread whose heap the block is of (see kHeapBlockBytes).
void keepHeapBlock([[maybe_unused]] AllocatorPolicy& policy)
{
#if defined(__GLIBC__)
    thread_local quint64 keptInRound = 0;
    if (keptInRound == policy.heapRound)
        return;
    if (void* block = std::malloc(kHeapBlockBytes)) {
        policy.heapBlocks.push_back(block);
        keptInRound = policy.heapRound;
    }
#endif
}

// On the main thread's next turn after the last image work ended, unless image work has begun again: the
// heaps image work ran on hand back what they kept at their tops. The mutex is held while the blocks are
// freed, so that no image work raises the limits again before the last one (freed under the raised limits, a
// block trims nothing); image work beginning meanwhile waits only for the frees, each trimming one heap.
void handBackThreadHeaps()
{
    AllocatorPolicy& policy = allocatorPolicy();
    const std::lock_guard lock(policy.mutex);
    if (policy.imageWork > 0)
        return;
    for (void* block : std::exchange(policy.heapBlocks, {}))
        std::free(block);
    ++policy.heapRound;
}

// On the main thread: once it has nothing left to do, and no image work has begun again meanwhile, the
// memory the heaps kept goes back to the system (the main heap's top, and the free pages inside every heap).
// There no thread waits behind the trim for a heap it holds: the main thread, which the user waits for, is
// the one doing it, between two of its turns.
void trimWhenIdle()
{
    static bool armed = false;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (armed || !dispatcher)
        return;
    armed = true;
    QObject::connect(
        dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher,
        [] {
            armed = false;
            AllocatorPolicy& policy = allocatorPolicy();
            {
                const std::lock_guard lock(policy.mutex);
                if (policy.imageWork > 0)
                    return;
            }
#if defined(__GLIBC__)
            malloc_trim(0);
#endif
        },
        Qt::SingleShotConnection);
}

// On the main thread, queued by the last image work to end.
void imageWorkEnded()
{
    handBackThreadHeaps();
    trimWhenIdle();
}

Application*& instance()
{
    static Application* app = nullptr;
    return app;
}
} // namespace

Application::Application()
{
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        m_state = QGuiApplication::applicationState();
        connect(gui, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) { setApplicationState(state); });
    }
}

Application* Application::sharedApplication()
{
    if (!instance()) {
        instance() = new Application;
        // Lives as long as the Qt application object.
        if (QCoreApplication::instance())
            instance()->setParent(QCoreApplication::instance());
        QObject::connect(instance(), &QObject::destroyed, [] { instance() = nullptr; });
    }
    return instance();
}

void Application::forgetDelegate(const ApplicationDelegate* delegate)
{
    if (instance() && instance()->m_delegate == delegate)
        instance()->m_delegate = nullptr;
}

MainWindow* Application::launch(ApplicationDelegate* delegate, const std::function<Screen*()>& launchRoot,
                                const QVariantMap& launchOptions)
{
    setDelegate(delegate);
    // The main interface: the window, filled by the one navigation stack.
    auto* window = new MainWindow;
    auto* nav = new NavigationController;
    window->setRootViewController(nav);
    if (delegate) {
        delegate->setWindow(window);
        delegate->didFinishLaunchingWithOptions(this, launchOptions);
    }
    // The launch root's view loads as the window comes on screen, after the launch handler.
    if (launchRoot)
        nav->push(launchRoot(), false);
    window->show();
    return window;
}

int Application::applicationMain(ApplicationDelegate* delegate, const std::function<Screen*()>& launchRoot)
{
    Application* app = sharedApplication();
    MainWindow* window = app->launch(delegate, launchRoot);
    const int rc = QCoreApplication::exec();
    if (app->m_delegate)
        app->m_delegate->applicationWillTerminate(app);
    delete window;
    return rc;
}

void Application::setApplicationState(Qt::ApplicationState state)
{
    if (state == m_state)
        return;
    const Qt::ApplicationState previous = m_state;
    m_state = state;
    ApplicationDelegate* d = m_delegate;
    if (!d)
        return;
    const bool wasBackground = previous == Qt::ApplicationHidden || previous == Qt::ApplicationSuspended;
    switch (state) {
    case Qt::ApplicationActive:
        if (wasBackground)
            d->applicationWillEnterForeground(this);
        d->applicationDidBecomeActive(this);
        break;
    case Qt::ApplicationInactive:
        if (previous == Qt::ApplicationActive)
            d->applicationWillResignActive(this);
        else if (wasBackground)
            d->applicationWillEnterForeground(this);
        break;
    case Qt::ApplicationHidden:
    case Qt::ApplicationSuspended:
        if (previous == Qt::ApplicationActive)
            d->applicationWillResignActive(this);
        if (!wasBackground)
            d->applicationDidEnterBackground(this);
        break;
    }
}

void Application::setApplicationIconBadgeNumber(int number)
{
    number = qMax(0, number);
    if (number == m_badgeNumber)
        return;
    m_badgeNumber = number;
    emit applicationIconBadgeNumberChanged(number);
}

void Application::setScheduledLocalNotifications(const QList<LocalNotification>& notifications)
{
    m_scheduled = notifications;
    emit scheduledLocalNotificationsChanged();
}

void Application::scheduleLocalNotification(const LocalNotification& notification)
{
    m_scheduled.append(notification);
    emit scheduledLocalNotificationsChanged();
}

void Application::fireLocalNotification(const LocalNotification& notification)
{
    if (m_scheduled.removeOne(notification))
        emit scheduledLocalNotificationsChanged();
    if (notification.applicationIconBadgeNumber > 0)
        setApplicationIconBadgeNumber(notification.applicationIconBadgeNumber);
    if (m_state == Qt::ApplicationActive && m_delegate)
        m_delegate->didReceiveLocalNotification(this, notification);
}

void Application::registerUserNotificationSettings(int types, const QStringList& categories)
{
    Q_UNUSED(categories);
    m_notificationTypes = types & (Badge | Sound | Alert);
    const int granted = m_notificationTypes;
    QTimer::singleShot(0, this, [this, granted] {
        if (m_delegate)
            m_delegate->didRegisterUserNotificationSettings(this, granted);
    });
}

void Application::registerForRemoteNotifications()
{
    QTimer::singleShot(0, this, [this] {
        if (!m_remoteError.isEmpty()) {
            m_registeredForRemote = false;
            qCInfo(lcApplication) << "remote notification registration failed:" << m_remoteError;
            if (m_delegate)
                m_delegate->didFailToRegisterForRemoteNotificationsWithError(this, m_remoteError);
            emit remoteRegistrationFinished(false);
            return;
        }
        m_registeredForRemote = true;
        if (m_delegate)
            m_delegate->didRegisterForRemoteNotificationsWithDeviceToken(this, deviceToken());
        emit remoteRegistrationFinished(true);
    });
}

void Application::installSystemFont()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    QFont font = QApplication::font();
    if (font.families() == QStringList{QString::fromLatin1(MainScreen::fontFamily)} &&
        font.hintingPreference() == QFont::PreferNoHinting)
        return;
    // With one family that covers Chinese, a first screen needs no fallback search and no hinting of every
    // glyph, which its text layout feels.
    font.setFamilies({QString::fromLatin1(MainScreen::fontFamily)});
    font.setHintingPreference(QFont::PreferNoHinting);
    // Without a class name this also drops the fonts a platform theme gives particular classes (menus,
    // message boxes).
    QApplication::setFont(font);
}

void Application::installAllocatorLimits()
{
    AllocatorPolicy& policy = allocatorPolicy();
    const std::lock_guard lock(policy.mutex);
    applyAllocatorLimits(policy.imageWork > 0);
}

Application::ImageWork::ImageWork()
{
    AllocatorPolicy& policy = allocatorPolicy();
    const std::lock_guard lock(policy.mutex);
    if (policy.imageWork++ == 0)
        applyAllocatorLimits(true);
    keepHeapBlock(policy);
}

Application::ImageWork::~ImageWork()
{
    AllocatorPolicy& policy = allocatorPolicy();
    const std::lock_guard lock(policy.mutex);
    if (--policy.imageWork > 0)
        return;
    applyAllocatorLimits(false);
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &imageWorkEnded, Qt::QueuedConnection);
}

void Application::releaseFreedMemoryWhenIdle()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &trimWhenIdle, Qt::QueuedConnection);
}

bool Application::imageWorkInProgress()
{
    AllocatorPolicy& policy = allocatorPolicy();
    const std::lock_guard lock(policy.mutex);
    return policy.imageWork > 0;
}

void Application::installSystemTranslations()
{
    static QPointer<QTranslator> installed;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || installed)
        return;
    auto* translator = new QTranslator(app);
    // By its file name: a lookup through the locale's list of UI languages costs far more than the reading.
    if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        qCInfo(lcApplication) << "Qt's Chinese texts are not installed; its own texts stay in English";
        delete translator;
        return;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
}

QByteArray Application::deviceToken()
{
    const std::unique_ptr<QSettings> settings = UserDefaults::privateSettings(QStringLiteral("Device"));
    QByteArray token = QByteArray::fromHex(settings->value(QStringLiteral("deviceToken")).toByteArray());
    if (token.size() != 32) {
        token.resize(32);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(token.data()), 8);
        settings->setValue(QStringLiteral("deviceToken"), token.toHex());
        settings->sync();
    }
    return token;
}
