#pragma once

#include <QJsonObject>

// The host of an advertisement carousel: told which advertisement the user tapped.
class BannerSelectDelegate
{
public:
    virtual ~BannerSelectDelegate() = default;
    virtual void bannerSelectBack(const QJsonObject& advertisement) = 0;
};
