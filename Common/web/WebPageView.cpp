#include "Common/web/WebPageView.h"

#include "Common/views/ActivityIndicatorView.h"
#include "platform/Alert.h"
#include "platform/Label.h"
#include "platform/WebModule.h"

#include <QLabel>
#include <QResizeEvent>

namespace {
const QString okTitle = QStringLiteral("确定");
const QString cancelTitle = QStringLiteral("取消");
const QString dialogTitle = QStringLiteral("提示");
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
    m_message->setStyleSheet(QStringLiteral("color: #8f8f8f; background: transparent;"));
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

void WebPageView::showDialog(const WebView::Dialog& dialog, WebView::DialogAnswer answer)
{
    using Kind = WebView::Dialog::Kind;
    switch (dialog.kind) {
    case Kind::Alert:
        m_dialog = Alert::showAlert(dialogTitle, dialog.message, QString(), {okTitle},
                                    [answer](int) { answer(true, QString()); });
        break;
    case Kind::Confirm:
        m_dialog = Alert::showAlert(dialogTitle, dialog.message, cancelTitle, {okTitle},
                                    [answer](int index) { answer(index == 1, QString()); });
        break;
    case Kind::Prompt:
        m_dialog =
            Alert::showTextInput(dialogTitle, dialog.message, dialog.defaultText, cancelTitle, {okTitle},
                                 [answer](int index, const QString& text) { answer(index == 1, text); });
        break;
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
