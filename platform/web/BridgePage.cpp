/*
 * Sets up the page's settings and handles the engine's alert, confirm and prompt calls. The page's
 * own dialogs go through runDialog, which waits for the dialog handler in a local event loop,
 * allows one dialog at a time and none after cancelDialog. setBridge builds the injected script
 * around a fresh random marker and the list of function names. javaScriptPrompt matches that
 * marker, checks the called name against the same list and passes the decoded arguments to the
 * handler. acceptNavigationRequest refuses addresses whose scheme is not in the allowed list.
 */
#include "platform/web/BridgePage.h"

#include <QApplication>
#include <QEventLoop>
#include <QFont>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

namespace {
Q_LOGGING_CATEGORY(lcBridge, "kestrune.web")

const QString scriptName = QStringLiteral("kestrune-bridge");

// A one-element JSON array with its brackets cut off leaves the quoted, escaped string: for the
// text a"b the array is ["a\"b"] and the result is "a\"b", quotes included.
QString jsonString(const QString& text)
{
    // A JSON string is a valid JavaScript string literal.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// Four words from the system generator, each written as eight hex digits with leading zeros (0x1f
// becomes 0000001f), give the prefix followed by 32 hex digits.
QString randomMarker()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QString marker = QStringLiteral("kestrune-bridge:");
    for (quint32 w : words)
        marker += QString::number(w, 16).rightJustified(8, QLatin1Char('0'));
    return marker;
}
} // namespace

// Frames may not read file addresses, local content may not reach remote ones, and dropping an
// item on the view does not navigate it.
BridgePage::BridgePage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent)
{
    QWebEngineSettings* s = settings();
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    // A failed load is told by the screen in its own words, not by the engine's English page.
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    // Pages draw in the app's one family, Latin letters and digits included, like the rest of the app.
    const QString family = QApplication::font().family();
    // All three generic families are set to the app font's family.
    for (auto font :
         {QWebEngineSettings::StandardFont, QWebEngineSettings::SansSerifFont, QWebEngineSettings::FixedFont})
        s->setFontFamily(font, family);
}

// The state of the one dialog in progress, shared between runDialog and the handler's callback.
struct BridgePage::OpenDialog
{
    bool answered = false;
    bool accepted = false;
    QString text;
    QEventLoop* loop = nullptr;

    // Only the first answer counts, so a second answer from the handler, or a late one after a
    // cancel, is ignored; it also stops the loop when one is running.
    void answer(bool ok, const QString& value)
    {
        if (answered)
            return;
        answered = true;
        accepted = ok;
        text = value;
        if (loop)
            loop->quit();
    }
};

// Returns false without asking when no handler is set, when dialogs were cancelled, or when
// another dialog is already waiting, as a nested call from the loop would be.
bool BridgePage::runDialog(const WebView::Dialog& dialog, QString* text)
{
    if (!m_dialogHandler || m_dialogsCancelled || m_openDialog)
        return false;
    auto open = std::make_shared<OpenDialog>();
    m_openDialog = open;
    // The callback holds only a weak pointer, so an answer that arrives after this call has
    // returned and released the state does nothing.
    std::weak_ptr<OpenDialog> weak = open;
    m_dialogHandler(dialog, [weak](bool accepted, const QString& value) {
        if (const std::shared_ptr<OpenDialog> o = weak.lock())
            o->answer(accepted, value);
    });
    // When the handler answered before returning, there is nothing to wait for and no loop is run.
    if (!open->answered) {
        // The local loop keeps events flowing while the engine waits for the answer; any dialog
        // asked for during it is refused by the check above.
        QEventLoop loop;
        open->loop = &loop;
        loop.exec();
        open->loop = nullptr;
    }
    // Cleared before the ended handler runs, so hasOpenDialog is already false when that handler
    // acts.
    m_openDialog.reset();
    if (text)
        *text = open->text;
    // Runs after every wait, whether it was answered or cancelled, just before the engine's call
    // returns.
    if (m_dialogEnded)
        m_dialogEnded();
    return open->accepted;
}

// The flag stays set for the page's life, so every later dialog returns false at once; a waiting
// dialog is answered as refused, which quits its loop.
void BridgePage::cancelDialog()
{
    m_dialogsCancelled = true;
    if (m_openDialog)
        m_openDialog->answer(false, QString());
}

void BridgePage::javaScriptAlert(const QUrl& securityOrigin, const QString& msg)
{
    runDialog({WebView::Dialog::Kind::Alert, msg, QString(), securityOrigin, url()}, nullptr);
}

// A leave-page question with no handler, or after cancellation, is answered yes so the page can
// still be left; an ordinary confirm in that case gets false from runDialog.
bool BridgePage::javaScriptConfirm(const QUrl& securityOrigin, const QString& msg)
{
    // The engine asks before a page with a beforeunload handler is left through this same call, with a
    // message of its own.
    const bool leaving = msg == QCoreApplication::translate(
                                    "QWebEnginePage", "Are you sure you want to leave this page? Changes "
                                                      "that you made may not be saved.");
    if (leaving && (!m_dialogHandler || m_dialogsCancelled))
        return true;
    using Kind = WebView::Dialog::Kind;
    return runDialog({leaving ? Kind::BeforeUnload : Kind::Confirm, msg, QString(), securityOrigin, url()},
                     nullptr);
}

// Compared in lower case, so HTTPS matches https; any scheme not listed, such as file, is refused.
bool BridgePage::isAllowedScheme(const QString& scheme)
{
    static const QStringList allowed = {QStringLiteral("http"), QStringLiteral("https"),
                                        QStringLiteral("about"), QStringLiteral("data"),
                                        QStringLiteral("blob")};
    return allowed.contains(scheme.toLower());
}

// Each call makes a new marker, so a document still running an earlier script sends prompts that
// no longer match and are handled as the page's own dialogs.
void BridgePage::setBridge(const QString& objectName, const QStringList& functions,
                           WebView::BridgeHandler handler)
{
    // The marker and objectName go into the script as JSON string literals and the names as a JSON
    // array, so any character in them is escaped.
    m_marker = randomMarker();
    m_functions = functions;
    m_handler = std::move(handler);

    // Everything the functions use is taken before any page script runs, so a page cannot reroute its calls.
    const QString source =
        QStringLiteral(
            "(function () {\n"
            "    'use strict';\n"
            "    var ask = window.prompt, apply = Reflect.apply, encode = JSON.stringify,\n"
            "        slice = Array.prototype.slice, marker = %1, names = %2, api = {};\n"
            "    names.forEach(function (name) {\n"
            "        api[name] = function () {\n"
            "            var call = encode({f: name, a: apply(slice, arguments, [])});\n"
            "            var answer = apply(ask, window, [marker, call]);\n"
            "            return typeof answer === 'string' && answer.length > 0 ? answer.substring(1) "
            ": undefined;\n"
            "        };\n"
            "    });\n"
            "    Object.defineProperty(window, %3, {value: Object.freeze(api), enumerable: true,\n"
            "                                       writable: false, configurable: false});\n"
            "})();\n")
            .arg(jsonString(m_marker),
                 QString::fromUtf8(
                     QJsonDocument(QJsonArray::fromStringList(functions)).toJson(QJsonDocument::Compact)),
                 jsonString(objectName));

    QWebEngineScriptCollection& collection = scripts();
    // Removes the bridge script inserted before, so only the one with the current marker is
    // injected.
    for (const QWebEngineScript& old : collection.find(scriptName))
        collection.remove(old);
    QWebEngineScript script;
    script.setName(scriptName);
    script.setSourceCode(source);
    // Injected at document creation into the main world, before the page's scripts run, and only
    // into the main frame, so other frames neither get the object nor learn the marker.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    collection.insert(script);
}

// Any prompt whose message is not exactly the marker, and every prompt while no bridge is set, is
// the page's own dialog.
bool BridgePage::javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                                  QString* result)
{
    if (m_marker.isEmpty() || msg != m_marker)
        return runDialog({WebView::Dialog::Kind::Prompt, msg, defaultValue, securityOrigin, url()}, result);
    // With no handler a marked call is refused rather than shown, since its message is only the
    // marker.
    if (!m_handler)
        return false;
    // A default value that is not a JSON object gives an empty object and so an empty name, which
    // is refused unless listed.
    const QJsonObject call = QJsonDocument::fromJson(defaultValue.toUtf8()).object();
    const QString function = call.value(QStringLiteral("f")).toString();
    if (!m_functions.contains(function))
        return false;
    // For example an answer of "" is sent as "=" and the script returns "" after dropping the
    // first character, while no answer sends an empty text that the script turns into undefined.
    const std::optional<QString> answer =
        m_handler(function, call.value(QStringLiteral("a")).toArray(), securityOrigin);
    // "=" marks an answer, so that the empty text and "no answer" (undefined) stay apart.
    *result = answer ? QLatin1Char('=') + *answer : QString();
    // True means the call was answered, even with no value; a false return makes the prompt
    // cancelled, which the script also turns into undefined.
    return true;
}

// Checked for every frame and every navigation type; a refusal is logged with the scheme only, not
// the address.
bool BridgePage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (!isAllowedScheme(url.scheme())) {
        qCInfo(lcBridge) << "navigation refused to a" << url.scheme() << "address";
        return false;
    }
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}
