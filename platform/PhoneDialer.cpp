/*
 * Offers a phone call by first reducing the given text to a dialable number with filteredNumber.
 * dial() shows a confirmation alert, and only the confirming answer passes the "tel:" address to
 * handToDesktop. On desktop Linux, handToDesktop asks xdg-mime for a tel handler before opening
 * the address; elsewhere it relies on the result of QDesktopServices::openUrl. In every case a
 * failure alerts the user with the number to dial. File-level statics hold the test switches and
 * the last offered and last handed addresses, which the test accessors read and clear.
 */
#include "platform/PhoneDialer.h"

#include "platform/Alert.h"
#include "platform/ProgressHud.h"

#include <QDesktopServices>
#include <QLoggingCategory>
#include <QProcess>

namespace {
Q_LOGGING_CATEGORY(lcDialer, "kestrune.platform")

bool s_testMode = false;
bool s_testTaken = true;
QUrl s_lastAddress;
QUrl s_handedAddress;

bool isDialable(char16_t u)
{
    // Only ASCII digits count, so full-width digits, spaces and brackets are dropped silently
    // rather than ending the number.
    return (u >= u'0' && u <= u'9') || u == u'+' || u == u'*' || u == u'#' || u == u'-';
}

// What starts an extension: ";" (";ext="), ",", "转" (in either width) wherever they stand, and the letters
// "p", "w", "x" (and "ext", whose "x" ends it) once the number has begun, as a label before it ("phone:")
// is no extension.
bool startsExtension(char16_t u, bool numberBegun)
{
    switch (u) {
    case u';':
    case u',':
    // These are the full-width forms of ";" and ",".
    case u'；':
    case u'，':
    case u'转':
        return true;
    case u'p':
    case u'P':
    case u'w':
    case u'W':
    case u'x':
    case u'X':
        // "phone: 138…" keeps its leading "p" from counting as an extension, because nothing has
        // been kept yet.
        return numberBegun;
    default:
        return false;
    }
}

void tellNoDialler(const QString& number)
{
    Alert::showAlert(QString(), PhoneDialer::noDiallerText(number), QString(), {QStringLiteral("确定")});
}

void handToDesktop(const QUrl& address, const QString& number)
{
    // This is recorded before the test-mode check, so tests can see what would have been opened.
    s_handedAddress = address;
    if (s_testMode) {
        if (!s_testTaken)
            tellNoDialler(number);
        return;
    }
#if defined(Q_OS_LINUX) && !defined(Q_OS_ANDROID)
    // xdg-open starts (and QDesktopServices reports success) whether or not any application takes "tel:"
    // addresses: ask the desktop's registry first, without waiting for it.
    auto* ask = new QProcess;
    // The process has no parent, so each path that ends it calls deleteLater.
    QObject::connect(ask, &QProcess::finished, ask,
                     [ask, address, number](int code, QProcess::ExitStatus status) {
                         ask->deleteLater();
                         // A handler counts as registered only when the query exits with code 0
                         // and prints a non-empty desktop entry name.
                         const bool registered = status == QProcess::NormalExit && code == 0 &&
                                                 !ask->readAllStandardOutput().trimmed().isEmpty();
                         if (!registered || !QDesktopServices::openUrl(address)) {
                             qCInfo(lcDialer) << "no application takes phone calls";
                             tellNoDialler(number);
                         }
                     });
    QObject::connect(ask, &QProcess::errorOccurred, ask, [ask, number](QProcess::ProcessError error) {
        // A process that fails to start never emits finished, so this handler alone must clean up
        // and tell the user. Other errors, such as a crash, still reach finished.
        if (error != QProcess::FailedToStart)
            return;
        ask->deleteLater();
        qCInfo(lcDialer) << "no desktop registry of phone applications";
        tellNoDialler(number);
    });
    // The query starts asynchronously, so dial() returns before the answer comes back.
    ask->start(QStringLiteral("xdg-mime"),
               {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/tel")});
#else
    if (!QDesktopServices::openUrl(address)) {
        qCInfo(lcDialer) << "no application takes phone calls";
        tellNoDialler(number);
    }
#endif
}
} // namespace

QString PhoneDialer::filteredNumber(const QString& number)
{
    QString kept;
    for (const QChar c : number) {
        const char16_t u = c.unicode();
        if (isDialable(u))
            kept += c;
        else if (startsExtension(u, !kept.isEmpty()))
            break;
    }
    return kept;
}

QString PhoneDialer::confirmText(const QString& number)
{
    return QStringLiteral("拨打 %1？").arg(number);
}

QString PhoneDialer::noDiallerText(const QString& number)
{
    return QStringLiteral("本机无法拨打电话，请拨打 %1").arg(number);
}

QString PhoneDialer::notDialableText()
{
    return QStringLiteral("号码有误，无法拨打");
}

bool PhoneDialer::dial(const QString& number)
{
    const QString kept = filteredNumber(number);
    // An empty result shows an error message and no alert.
    if (kept.isEmpty()) {
        ProgressHud::showError(notDialableText());
        return false;
    }
    QUrl address;
    address.setScheme(QStringLiteral("tel"));
    address.setPath(kept);
    // This is set as soon as the confirmation is shown, whatever the user later answers.
    s_lastAddress = address;
    Alert::showAlert(QString(), confirmText(kept), QStringLiteral("取消"), {QStringLiteral("拨打")},
                     [address, kept](int index) {
                         // Only an answer of index 1 hands the call on; any other answer leaves
                         // handedAddress unchanged.
                         if (index == 1)
                             handToDesktop(address, kept);
                     });
    return true;
}

void PhoneDialer::setTestMode(bool on)
{
    s_testMode = on;
}
void PhoneDialer::setTestCallsTaken(bool taken)
{
    s_testTaken = taken;
}
QUrl PhoneDialer::lastAddress()
{
    return s_lastAddress;
}
QUrl PhoneDialer::handedAddress()
{
    return s_handedAddress;
}
void PhoneDialer::clearLastAddress()
{
    // Both addresses are cleared together, so a test starts with neither an offered nor a handed
    // call.
    s_lastAddress = QUrl();
    s_handedAddress = QUrl();
}
