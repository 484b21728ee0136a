#pragma once

#include "Screen.h"

// The launch root: the first screen of the one navigation stack. It restores the session and routes to
// the login or a home screen once those exist; until then it shows the app's name.
class ViewController : public Screen
{
    Q_OBJECT
public:
    explicit ViewController(QWidget* parent = nullptr);

protected:
    void viewDidLoad() override;
};
