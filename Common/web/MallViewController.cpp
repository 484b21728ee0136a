/*
 * Adds the mall's behaviour to the plain web screen: when the browser view is made,
 * configureWebView creates the JsClass bridge, gives it the two screen actions and registers it on
 * the view as "WebApp". After each finished load, updateLeftBtn rebuilds the left side of the bar
 * from the page history. The bridge and the actions hold only guarded pointers, so a page call or
 * an action that arrives after the screen or the bridge is gone does nothing.
 */
#include "Common/web/MallViewController.h"

#include "Common/web/JsClass.h"
#include "platform/Images.h"
#include "platform/NavigationController.h"
#include "platform/WebView.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace {
// Makes a flat bar button with a hand cursor at the given geometry; the caller sets its icon,
// text, style and parent.
QPushButton* barButton(const QRect& geometry)
{
    auto* button = new QPushButton;
    button->setGeometry(geometry);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Scales the image's device-independent size down into the box, keeping its aspect ratio, and
// never scales it up: 60x40 in a 44x44 box gives 44x29, while 30x20 stays 30x20.
QSize fittedIconSize(const QPixmap& image, const QSize& box)
{
    QSize size = image.deviceIndependentSize().toSize();
    if (size.width() > box.width() || size.height() > box.height())
        size = size.scaled(box, Qt::KeepAspectRatio);
    return size;
}
} // namespace

MallViewController::MallViewController(QWidget* parent) : WebViewController(parent) {}

JsClass* MallViewController::jsClass() const
{
    return m_jsClass;
}

void MallViewController::configureWebView(WebView* view)
{
    // The web view keeps the bridge object; the object only points back at the screen, and reaches other
    // screens only through what the screen gives it here.
    m_jsClass = new JsClass(view->widget());
    m_jsClass->setViewC(this);
    JsClass::ScreenActions actions;
    // The pointer is guarded, so an openPage call that arrives after this screen is deleted, or
    // while it is on no stack, pushes nothing.
    QPointer<MallViewController> self = this;
    actions.openPage = [self](const QString& title, const QString& url) {
        if (!self || !self->navigationController())
            return;
        auto* screen = new MallViewController;
        screen->setTitle(title);
        screen->setUrl(url);
        self->navigationController()->push(screen, true);
    };
    // qobject_cast gives nullptr for a null screen or a screen that is not a mall screen, so those
    // are left alone.
    actions.reloadPageScreen = [](Screen* screen) {
        if (auto* mall = qobject_cast<MallViewController*>(screen))
            mall->reloadPage();
    };
    m_jsClass->setScreenActions(std::move(actions));
    QPointer<JsClass> js = m_jsClass;
    view->setBridge(QStringLiteral("WebApp"), JsClass::pageFunctions(),
                    [js](const QString& function, const QJsonArray& arguments,
                         const QUrl& callerOrigin) -> std::optional<QString> {
                        if (!js)
                            return std::nullopt;
                        return js->callFromPage(function, arguments, callerOrigin);
                    });
}

// The load result is ignored, so the bar is also updated after a failed load.
void MallViewController::pageDidFinishLoad(bool)
{
    webViewDidFinishLoad();
}

void MallViewController::webViewDidFinishLoad()
{
    updateLeftBtn();
}

void MallViewController::updateLeftBtn()
{
    const QPixmap left = imageNamed(QStringLiteral("left"));
    if (webView() && webView()->canGoBack()) {
        // One 74x44 bar holds the history arrow (44 wide at x 0) and the close text (30 wide at x
        // 44).
        auto* bar = new QWidget;
        bar->resize(44 + 30, 44);

        QPushButton* goBack = barButton(QRect(0, 0, 44, 44));
        goBack->setObjectName(QStringLiteral("webGoBack"));
        goBack->setIcon(QIcon(left));
        goBack->setIconSize(fittedIconSize(left, QSize(44, 44)));
        goBack->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
        goBack->setParent(bar);
        // The arrow steps back in the page history; the close text leaves the screen.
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
    // The icon box is 34 wide, which is the button's 44 less the 10 of left padding, so the arrow
    // is not clipped.
    button->setIconSize(fittedIconSize(left, QSize(34, 44)));
    // The arrow sits 10 points in from the left edge.
    button->setStyleSheet(QStringLiteral(
        "QPushButton { background: transparent; border: none; text-align: left; padding-left: 10px; }"));
    connect(button, &QPushButton::clicked, this, [this] { back(); });
    navigationItem()->setLeftBarButton(button);
}

void MallViewController::webGoBack()
{
    if (webView() && webView()->canGoBack())
        webView()->goBack();
    else
        back();
}

void MallViewController::reloadPage()
{
    if (webView())
        webView()->reload();
}
