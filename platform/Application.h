#pragma once

#include "platform/LocalNotification.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class ApplicationDelegate;
class MainWindow;
class Screen;

// The running application as a phone platform would present it to the app: it loads the main interface
// (the window with the one navigation stack and the launch root), tells its delegate that launching is done,
// moves between the foreground and the background, keeps the icon badge number and the scheduled local
// notifications, and registers for remote notifications. The device token is made on this machine once and
// kept. Main thread only.
class Application : public QObject
{
    Q_OBJECT
public:
    // Kinds of user notification, combined as a mask.
    enum NotificationType { NotificationTypeNone = 0, Badge = 1, Sound = 2, Alert = 4 };

    static Application* sharedApplication();

    ApplicationDelegate* delegate() const { return m_delegate; }
    void setDelegate(ApplicationDelegate* delegate) { m_delegate = delegate; }

    // Loads the main interface, runs the delegate's launch handler, then puts the launch root made by
    // `launchRoot` at the bottom of the stack (its view loads there) and shows the window. The caller owns
    // the window.
    MainWindow* launch(ApplicationDelegate* delegate, const std::function<Screen*()>& launchRoot,
                       const QVariantMap& launchOptions = {});
    // launch(), then the event loop until the app quits; the delegate hears applicationWillTerminate.
    static int applicationMain(ApplicationDelegate* delegate, const std::function<Screen*()>& launchRoot);

    // Foreground and background. The window system's state changes arrive here; tests may set a state.
    Qt::ApplicationState applicationState() const { return m_state; }
    void setApplicationState(Qt::ApplicationState state);

    int applicationIconBadgeNumber() const { return m_badgeNumber; }
    void setApplicationIconBadgeNumber(int number);

    QList<LocalNotification> scheduledLocalNotifications() const { return m_scheduled; }
    void setScheduledLocalNotifications(const QList<LocalNotification>& notifications);
    void scheduleLocalNotification(const LocalNotification& notification);
    // A scheduled notification fires: in front it goes to the delegate; either way it leaves the schedule.
    void fireLocalNotification(const LocalNotification& notification);

    // The delegate hears didRegisterUserNotificationSettings on the next turn of the event loop.
    void registerUserNotificationSettings(int types, const QStringList& categories = {});
    int currentUserNotificationTypes() const { return m_notificationTypes; }
    // The delegate hears the device token (or the failure) on the next turn of the event loop.
    void registerForRemoteNotifications();
    bool isRegisteredForRemoteNotifications() const { return m_registeredForRemote; }
    // Makes the next registrations fail with this error (empty: they succeed again), as when the device
    // cannot reach the push service.
    void setRemoteRegistrationError(const QString& error) { m_remoteError = error; }

    // The app's one family (MainScreen::fontFamily) becomes the application's default font, so every widget,
    // dialog and menu draws in it whatever its parent and style sheet. Text is drawn unhinted, as on the
    // phone. Harmless to call again.
    static void installSystemFont();
    // Qt's own texts (file dialogs, the text fields' menus, standard buttons) in Chinese, as the rest of the
    // app. Reading the catalogue costs well under a millisecond. Harmless to call again.
    static void installSystemTranslations();
    // The allocator's limits (glibc), set here and nowhere else. Freed blocks of a megabyte or more go back to
    // the system at once, and so does free memory past 128 KiB at a heap's top: by default the C library raises
    // the size it maps blocks at to the largest block freed (up to 32 MiB) and keeps up to twice that of freed
    // memory in its heap, so after one reply holding a text of 30 MiB, tens of MiB that later screens freed
    // stayed with the app. While image work runs (ImageWork), the limits are raised. Harmless to call again.
    static void installAllocatorLimits();

    // Image work in progress (photos fetched, decoded or encoded, pictures prefetched): photos go through the
    // process as buffers of megabytes, several a second, and with the limits above each would be mapped
    // afresh and handed back (every page faulted in and cleared, every unmapping stopping the other cores to
    // drop it from their address caches), which over 200 photos cost more processor time than the copies
    // themselves. While any ImageWork exists, blocks of up to 32 MiB come from the heaps and twice that may
    // stay free on them, so each photo's buffers are memory the process used a moment before. When the last
    // one goes, the limits above come back, and what the heaps kept is handed back to the system: on the main
    // thread's next turn, what each thread that made an ImageWork kept at the top of its heap, and once the
    // main thread is idle, the free pages inside every heap. So a thread whose heap takes photo buffers makes
    // one while it does (the image transfers, every job of a worker pool). Qt's own network thread, where no
    // code of the app runs, keeps what Qt read ahead on it until a later free there trims its heap. Counted;
    // made and dropped on any thread.
    class ImageWork
    {
    public:
        ImageWork();
        ~ImageWork();
        ImageWork(const ImageWork&) = delete;
        ImageWork& operator=(const ImageWork&) = delete;
    };
    // Whether any ImageWork exists now.
    static bool imageWorkInProgress();
    // What the heaps keep free goes back to the system once the main thread is idle (unless image work has
    // begun again by then). For where a screen's data of megabytes is let go: a parsed reply is a tree of
    // blocks under a megabyte each (a list of 470 rows of 64 Ki characters: 470 of 128 KiB), which stay with
    // the heap when freed under blocks still in use. Calls before the idle moment make one hand-back.
    static void releaseFreedMemoryWhenIdle();

    // This machine's token for remote notifications: 32 bytes, made once and kept.
    static QByteArray deviceToken();

    // Drops the delegate if it is this one (a delegate being destroyed calls it).
    static void forgetDelegate(const ApplicationDelegate* delegate);

signals:
    void applicationIconBadgeNumberChanged(int number);
    void scheduledLocalNotificationsChanged();
    // After the delegate heard the outcome of a remote notification registration.
    void remoteRegistrationFinished(bool succeeded);

private:
    Application();

    ApplicationDelegate* m_delegate = nullptr;
    Qt::ApplicationState m_state = Qt::ApplicationInactive;
    int m_badgeNumber = 0;
    QList<LocalNotification> m_scheduled;
    int m_notificationTypes = NotificationTypeNone;
    bool m_registeredForRemote = false;
    QString m_remoteError;
};
