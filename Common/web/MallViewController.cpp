#include "Common/web/MallViewController.h"

#include "Common/web/JsClass.h"
#include "platform/Images.h"
#include "platform/WebModule.h"
#include "platform/WebView.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QResizeEvent>

namespace {
QPushButton* barButton(const QRect& geometry)
{
    auto* button = new QPushButton;
    button->setGeometry(geometry);
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QSize fittedIconSize(const QPixmap& image, const QSize& box)
{
    QSize size = image.deviceIndependentSize().toSize();
    if (size.width() > box.width() || size.height() > box.height())
        size = size.scaled(box, Qt::KeepAspectRatio);
    return size;
}
} // namespace

MallViewController::MallViewController(QWidget* parent) : SuperViewController(parent) {}

WebView* MallViewController::webView() const
{
    return m_webWidget ? m_webView : nullptr;
}

void MallViewController::viewDidLoad()
{
    SuperViewController::viewDidLoad();
    m_webView = WebModule::createWebView(this);
    if (!m_webView)
        return;
    m_webWidget = m_webView->widget();
    m_webWidget->setGeometry(rect());
    m_webWidget->show();

    // The web view keeps the bridge object; the object only points back at the screen.
    m_jsClass = new JsClass(m_webWidget);
    m_jsClass->setViewC(this);
    WebView* view = m_webView;
    QPointer<JsClass> js = m_jsClass;
    m_webView->setBridge(QStringLiteral("WebApp"), JsClass::pageFunctions(),
                         [view, js](const QString& function, const QJsonArray& arguments,
                                    const QUrl& callerOrigin) -> std::optional<QString> {
                             if (!js)
                                 return std::nullopt;
                             return js->callFromPage(function, arguments, callerOrigin, view->url());
                         });
    QPointer<MallViewController> self = this;
    m_webView->setLoadFinishedHandler([self](bool) {
        if (self)
            self->webViewDidFinishLoad();
    });
    if (!m_url.isEmpty())
        m_webView->load(QUrl(m_url));
}

void MallViewController::resizeEvent(QResizeEvent* event)
{
    SuperViewController::resizeEvent(event);
    if (m_webWidget)
        m_webWidget->setGeometry(rect());
}

void MallViewController::webViewDidFinishLoad()
{
    updateLeftBtn();
}

void MallViewController::updateLeftBtn()
{
    const QPixmap left = imageNamed(QStringLiteral("left"));
    if (webView() && m_webView->canGoBack()) {
        auto* bar = new QWidget;
        bar->resize(44 + 30, 44);

        QPushButton* goBack = barButton(QRect(0, 0, 44, 44));
        goBack->setObjectName(QStringLiteral("webGoBack"));
        goBack->setIcon(QIcon(left));
        goBack->setIconSize(fittedIconSize(left, QSize(44, 44)));
        goBack->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
        goBack->setParent(bar);
        connect(goBack, &QPushButton::clicked, this, [this] { webGoBack(); });

        QPushButton* close = barButton(QRect(44, 0, 30, 44));
        close->setObjectName(QStringLiteral("close"));
        close->setText(QStringLiteral("关闭 "));
        QFont font = close->font();
        font.setPixelSize(15);
        font.setBold(true);
        close->setFont(font);
        close->setStyleSheet(QStringLiteral(
            "QPushButton { background: transparent; border: none; color: white; padding: 0; }"));
        close->setParent(bar);
        connect(close, &QPushButton::clicked, this, [this] { back(); });

        navigationItem()->setLeftBarButton(bar);
        return;
    }
    QPushButton* button = barButton(QRect(0, 0, 44, 44));
    button->setObjectName(QStringLiteral("back"));
    button->setIcon(QIcon(left));
    button->setIconSize(fittedIconSize(left, QSize(34, 44)));
    // The arrow sits 10 points in from the left edge.
    button->setStyleSheet(QStringLiteral(
        "QPushButton { background: transparent; border: none; text-align: left; padding-left: 10px; }"));
    connect(button, &QPushButton::clicked, this, [this] { back(); });
    navigationItem()->setLeftBarButton(button);
}

void MallViewController::webGoBack()
{
    if (webView() && m_webView->canGoBack())
        m_webView->goBack();
    else
        back();
}

void MallViewController::reloadPage()
{
    if (webView())
        m_webView->reload();
}
