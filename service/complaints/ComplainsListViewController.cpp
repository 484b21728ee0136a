/*
 * Lays out the office's request list for this category over the whole screen, keeping no room
 * below it.
 */
#include "service/complaints/ComplainsListViewController.h"

ComplainsListViewController::ComplainsListViewController(QWidget* parent) : ComplainOfficeList(parent) {}

void ComplainsListViewController::viewDidLoad()
{
    ComplainOfficeList::viewDidLoad();
    createListTable(rect(), 0);
}
