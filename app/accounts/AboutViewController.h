#pragma once

#include "Common/views/SuperViewController.h"

class QLabel;

// The about screen: the app's name, picture and version.
class AboutViewController : public SuperViewController
{
    Q_OBJECT
public:
    explicit AboutViewController(QWidget* parent = nullptr);

    QLabel* versionLabel() const { return m_versionLabel; }

protected:
    void viewDidLoad() override;

private:
    QLabel* m_versionLabel = nullptr;
};
