/*
 * Declares the sign-in screen type, a SuperViewController with its own constructor, destructor and
 * viewDidLoad.
 */
#pragma once

#include "SuperViewController.h"

// The sign-in screen.
class LoginViewController : public SuperViewController
{
    Q_OBJECT
public:
    explicit LoginViewController(QWidget* parent = nullptr);
    ~LoginViewController() override;

protected:
    void viewDidLoad() override;
};
