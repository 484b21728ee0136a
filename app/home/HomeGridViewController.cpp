#include "app/home/HomeGridViewController.h"

#include "Common/FunctionManager.h"
#include "Common/net/NetDataManager.h"
#include "Common/session/ModelsManager.h"
#include "app/home/HomeButton.h"
#include "app/home/TileScreens.h"
#include "app/home/UnreadDot.h"
#include "app/home/WebPageOpener.h"
#include "platform/ImageView.h"
#include "platform/Images.h"
#include "platform/Label.h"
#include "platform/MainScreen.h"
#include "platform/NavigationController.h"
#include "platform/NotificationCenter.h"
#include "platform/ScrollView.h"

#include <QLabel>

HomeGridViewController::HomeGridViewController(QWidget* parent) : SuperViewController(parent) {}

void HomeGridViewController::viewWillAppear(bool animated)
{
    SuperViewController::viewWillAppear(animated);
    // A home is the bottom of its stack: no way back from it.
    navigationItem()->setLeftBarButton(nullptr);
}

void HomeGridViewController::prefetchPictures(const QJsonArray& entries)
{
    QStringList names{QStringLiteral("home_top")};
    for (const QJsonValue& entry : entries)
        names.append(entry.toObject().value(QLatin1String("icon")).toString());
    prefetchImages(names);
}

int HomeGridViewController::addTopPicture(QWidget* parent, const QColor& lineBackground)
{
    setTitle(QStringLiteral("Kestrune"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    m_topImageView = new ImageView(parent);
    const QPixmap picture = imageNamed(QStringLiteral("home_top"));
    m_topImageView->setImage(picture.toImage());
    const QSizeF pictureSize = picture.deviceIndependentSize();
    const int topHeight =
        pictureSize.width() > 0 ? int(MainScreen::width * pictureSize.height() / pictureSize.width()) : 0;
    m_topImageView->setGeometry(0, 0, MainScreen::width, topHeight);

    m_houseDescLabel = new Label(parent);
    m_houseDescLabel->setGeometry(0, topHeight - houseLabelHeight, MainScreen::width, houseLabelHeight);
    QPalette labelPalette = m_houseDescLabel->palette();
    labelPalette.setColor(QPalette::Window, lineBackground);
    labelPalette.setColor(QPalette::WindowText, Qt::white);
    m_houseDescLabel->setPalette(labelPalette);
    m_houseDescLabel->setAutoFillBackground(true);
    QFont font = m_houseDescLabel->font();
    font.setPixelSize(14);
    m_houseDescLabel->setFont(font);
    return topHeight;
}

void HomeGridViewController::addScrollView(const QRect& frame)
{
    m_scrollView = new ScrollView(frame, this);
    m_scrollView->setBackgroundColor(Qt::white);
}

void HomeGridViewController::layTiles(const QJsonArray& entries, int firstTop, int bottomMargin)
{
    const int tileWidth = (MainScreen::width - 60) / 3;
    QWidget* content = m_scrollView->contentView();
    int lastBottom = 0;
    for (int i = 0; i < entries.size(); ++i) {
        const QJsonObject entry = entries.at(i).toObject();
        auto* button = new HomeButton(content);
        button->setGeometry(15 + (i % 3) * (tileWidth + 15), firstTop + (i / 3) * rowPitch, tileWidth,
                            tileHeight);
        connect(button, &HomeButton::clicked, this, [this, button] { btnAction(button); });
        button->setTitle(entry.value(QLatin1String("title")).toString(),
                         entry.value(QLatin1String("icon")).toString());
        button->setTag(entry.value(QLatin1String("tag")).toString().toInt());
        UnreadDot::addTo(button, tileWidth - 30, 0);
        button->show();
        lastBottom = button->geometry().bottom() + 1;
    }
    m_scrollView->setContentSize(QSize(m_scrollView->width(), lastBottom + bottomMargin));
}

QList<HomeButton*> HomeGridViewController::homeButtons() const
{
    return HomeButton::buttonsIn(m_scrollView ? m_scrollView->contentView() : nullptr);
}

HomeButton* HomeGridViewController::homeButtonWithTag(int tag) const
{
    return HomeButton::withTag(m_scrollView ? m_scrollView->contentView() : nullptr, tag);
}

void HomeGridViewController::startHomeRequests()
{
    // Only an id known by now is sent; one that arrives later waits for the next home screen.
    NetDataManager::sharedInstance()->uploadPushInfoWithTocken(ModelsManager::sharedInstance()->pushTocken());
    NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("updateNoReadInfo"),
                                                    [this](const Notification&) { updateNoReadInfo(); });
    requestAD();
    FunctionManager::sharedInstance()->startRequestNotRead();
}

void HomeGridViewController::pushTileScreen(const QString& className, const QVariantMap& properties,
                                            const QString& title, const std::function<void()>& beforeOpening)
{
    if (!TileScreens::isRegistered(className))
        return;
    if (beforeOpening)
        beforeOpening();
    Screen* screen = TileScreens::make(className, properties);
    if (!screen)
        return;
    if (!title.isNull())
        screen->setTitle(title);
    if (NavigationController* nav = navigationController())
        nav->push(screen, true);
    else
        screen->deleteLater();
}

void HomeGridViewController::requestAD()
{
    NetDataManager::sharedInstance()->fetchADWithCallBack([self = QPointer(this)](const QJsonObject& reply) {
        if (self)
            self->adBack(reply);
    });
}

void HomeGridViewController::adBack(const QJsonObject& reply)
{
    if (!FunctionManager::checkReply(reply, navigationController()))
        return;
    ModelsManager::sharedInstance()->setAdArrayWithData(reply.value(QLatin1String("Data")));
    updateAD();
}

void HomeGridViewController::bannerSelectBack(const QJsonObject& advertisement)
{
    WebPageOpener::openAdvertisement(navigationController(), advertisement);
}
