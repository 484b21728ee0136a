/*
 * Constructs the sign-in screen; loading its view only runs the base class's steps.
 */
#include "LoginViewController.h"

LoginViewController::LoginViewController(QWidget* parent)
    : SuperViewController(parent)
{
}

LoginViewController::~LoginViewController() = default;

void LoginViewController::viewDidLoad()
{
    SuperViewController::viewDidLoad();
}
