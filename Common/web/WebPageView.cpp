#include "Common/web/WebPageView.h"

#include "Common/views/ActivityIndicatorView.h"
#include "Common/web/JsClass.h"
#include "platform/Alert.h"
#include "platform/Label.h"
#include "platform/Palette.h"
#include "platform/WebModule.h"

#include <QLabel>
#include <QResizeEvent>

namespace {
const QString okTitle = QStringLiteral("确定");
const QString cancelTitle = QStringLiteral("取消");
const QString dialogTitleText = QStringLiteral("提示");
// Dialogs counted as one burst: this many within this many milliseconds.
constexpr int dialogBurstCount = 3;
constexpr qint64 dialogBurstMs = 10000;
} // namespace

WebPageView::WebPageView(QWidget* parent) : QWidget(parent)
{
    // The white cover with the spinner (or the message) lies over the browser view until the page has
    // loaded: the view draws its first frames under it, so the user never sees an empty or black view.
    m_cover = new QWidget(this);
    m_cover->setObjectName(QStringLiteral("webCover"));
    m_cover->setAutoFillBackground(true);
    QPalette p = m_cover->palette();
    p.setColor(QPalette::Window, Qt::white);
    m_cover->setPalette(p);

    m_spinner = new ActivityIndicatorView(m_cover);
    m_spinner->setObjectName(QStringLiteral("webBusy"));
    m_spinner->resize(m_spinner->sizeHint());

    m_message = new Label(loadFailedText(), m_cover);
    m_message->setObjectName(QStringLiteral("webLoadFailed"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    QFont font = m_message->font();
    font.setPixelSize(15);
    m_message->setFont(font);
    Palette::setTextColor(m_message, Palette::kTextMessage);
    m_message->hide();
}

WebPageView::~WebPageView()
{
    // The dialog goes first (without answering): disposing the view answers the page itself.
    delete m_dialog.data();
    if (m_webWidget)
        m_webView->dispose();
}

QString WebPageView::loadFailedText()
{
    return QStringLiteral("网页加载失败，请稍后再试");
}

Alert* WebPageView::pageDialog() const
{
    return m_dialog;
}

bool WebPageView::isBusy() const
{
    return m_spinner->isAnimating();
}

void WebPageView::start(const QString& url)
{
    m_url = url;
    m_message->hide();
    m_spinner->startAnimating();
    m_cover->show();
    m_cover->raise();
    layoutChildren();
    QPointer<WebPageView> self = this;
    WebModule::load(this, [self](bool ok) {
        if (!self)
            return;
        if (ok)
            self->makeWebView();
        if (!self->m_webWidget)
            self->showMessage(true);
    });
}

void WebPageView::makeWebView()
{
    if (m_webWidget)
        return;
    m_webView = WebModule::createWebView(this);
    if (!m_webView)
        return;
    m_webWidget = m_webView->widget();
    QPointer<WebPageView> self = this;
    m_webView->setLoadFinishedHandler([self](bool ok) {
        if (self)
            self->pageLoaded(ok);
    });
    m_webView->setDialogHandler([self](const WebView::Dialog& dialog, WebView::DialogAnswer answer) {
        if (self)
            self->showDialog(dialog, std::move(answer));
        else
            answer(false, QString());
    });
    if (m_configure)
        m_configure(m_webView);
    m_webWidget->show();
    m_cover->raise();
    layoutChildren();
    if (m_url.isEmpty()) {
        showMessage(false);
        return;
    }
    m_webView->load(QUrl(m_url));
}

void WebPageView::pageLoaded(bool ok)
{
    showMessage(!ok);
    if (m_loadFinished)
        m_loadFinished(ok);
}

void WebPageView::showMessage(bool failed)
{
    m_spinner->stopAnimating();
    m_message->setVisible(failed);
    m_cover->setVisible(failed);
    if (failed)
        m_cover->raise();
}

QString WebPageView::stopDialogsTitle()
{
    return QStringLiteral("禁止此页再弹窗");
}

void WebPageView::setClock(std::function<qint64()> clock)
{
    dialogClock() = std::move(clock);
}

std::function<qint64()>& WebPageView::dialogClock()
{
    static std::function<qint64()> clock;
    return clock;
}

QString WebPageView::dialogTitle(const WebView::Dialog& dialog)
{
    // The app's own voice only for the page's own frames, and only on the app's own sites; any other frame
    // is named by its origin, as a browser does, so that it cannot ask for a password as the app.
    const QUrl& origin = dialog.origin;
    if (JsClass::isTrustedPage(origin) && JsClass::sameOrigin(origin, dialog.pageUrl))
        return dialogTitleText;
    QUrl shown;
    shown.setScheme(origin.scheme());
    shown.setHost(origin.host());
    shown.setPort(origin.port());
    return QStringLiteral("%1 显示").arg(shown.toString());
}

void WebPageView::showDialog(const WebView::Dialog& dialog, WebView::DialogAnswer answer)
{
    using Kind = WebView::Dialog::Kind;
    // Frames without an origin (sandboxed, data:) cannot be named: their dialogs are refused. So are those
    // of a page the user has stopped.
    if (m_dialogsStopped || dialog.origin.host().isEmpty()) {
        answer(dialog.kind == Kind::BeforeUnload, QString());
        return;
    }
    // A page that opens dialog after dialog: from the third within a short while on, the dialog offers to
    // stop them.
    if (!m_dialogTimer.isValid())
        m_dialogTimer.start();
    const auto& clock = dialogClock();
    const qint64 now = clock ? clock() : m_dialogTimer.elapsed();
    while (!m_dialogTimes.isEmpty() && now - m_dialogTimes.first() > dialogBurstMs)
        m_dialogTimes.removeFirst();
    m_dialogTimes.append(now);
    const bool offerStop = m_dialogTimes.size() >= dialogBurstCount;

    const QString title = dialogTitle(dialog);
    QPointer<WebPageView> self = this;
    // The index of the stop button, after the dialog's own buttons.
    auto stopsAt = [offerStop](int count) {
        return offerStop ? count : -1;
    };
    auto stopIfChosen = [self](int index, int stopIndex) {
        if (index != stopIndex || stopIndex < 0)
            return false;
        if (self)
            self->m_dialogsStopped = true;
        return true;
    };
    QStringList buttons{okTitle};
    if (offerStop)
        buttons << stopDialogsTitle();
    switch (dialog.kind) {
    case Kind::Alert: {
        const int stopIndex = stopsAt(1);
        m_dialog = Alert::showAlert(
            title, dialog.message, QString(), buttons,
            [answer, stopIfChosen, stopIndex](int index) {
                stopIfChosen(index, stopIndex);
                answer(true, QString());
            },
            this);
        // Closed by Escape without a choice (with the stop button it has two): the page goes on.
        m_dialog->setDismissHandler([answer] { answer(true, QString()); });
        break;
    }
    case Kind::Confirm:
    case Kind::BeforeUnload: {
        const int stopIndex = stopsAt(2);
        const bool leaving = dialog.kind == Kind::BeforeUnload;
        m_dialog = Alert::showAlert(
            title, dialog.message, cancelTitle, buttons,
            [answer, stopIfChosen, stopIndex, leaving](int index) {
                // Stopped while the page asks before it is left: it is left.
                if (stopIfChosen(index, stopIndex))
                    answer(leaving, QString());
                else
                    answer(index == 1, QString());
            },
            this);
        break;
    }
    case Kind::Prompt: {
        const int stopIndex = stopsAt(2);
        m_dialog = Alert::showTextInput(
            title, dialog.message, dialog.defaultText, cancelTitle, buttons,
            [answer, stopIfChosen, stopIndex](int index, const QString& text) {
                if (stopIfChosen(index, stopIndex))
                    answer(false, QString());
                else
                    answer(index == 1, text);
            },
            this);
        break;
    }
    }
}

void WebPageView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void WebPageView::layoutChildren()
{
    if (m_webWidget)
        m_webWidget->setGeometry(rect());
    m_cover->setGeometry(rect());
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
    m_message->setGeometry(20, height() / 2 - 40, width() - 40, 80);
}
