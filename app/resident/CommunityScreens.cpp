/*
 * Registers five screens with TileScreens under their class names, each with a factory that builds
 * a new controller when the screen is opened. Only the questionnaire's factory reads the
 * properties map it is given, so a tile that opens it must carry the questionnaire's kind there.
 */
#include "app/resident/CommunityScreens.h"

#include "app/home/TileScreens.h"
#include "app/resident/HouseOwnerListViewController.h"
#include "app/resident/QuestionsViewController.h"
#include "app/resident/ServiceViewController.h"
#include "app/resident/UserInfoViewController.h"
#include "office/notices/NoticesListViewController.h"

void CommunityScreens::registerScreens()
{
    TileScreens::registerScreen(QStringLiteral("ServiceViewController"),
                                [](const QVariantMap&) { return new ServiceViewController; });
    TileScreens::registerScreen(QStringLiteral("NoticesListViewController"),
                                [](const QVariantMap&) { return new NoticesListViewController; });
    TileScreens::registerScreen(QStringLiteral("QuestionsViewController"), [](const QVariantMap& properties) {
        auto* questions = new QuestionsViewController;
        // A missing or non-numeric "questionType" converts to 0 through toLongLong, and the
        // questionnaire then asks for that kind.
        questions->setQuestionType(properties.value(QStringLiteral("questionType")).toLongLong());
        return questions;
    });
    TileScreens::registerScreen(QStringLiteral("HouseOwnerListViewController"),
                                [](const QVariantMap&) { return new HouseOwnerListViewController; });
    TileScreens::registerScreen(QStringLiteral("UserInfoViewController"),
                                [](const QVariantMap&) { return new UserInfoViewController; });
}
