/*
 * Both constructors only forward to TableView; the public fields keep their declared defaults.
 */
#include "Common/views/UITableViewCus.h"

UITableViewCus::UITableViewCus(QWidget* parent, Style style) : TableView(parent, style) {}

UITableViewCus::UITableViewCus(const QRect& frame, Style style, QWidget* parent) : TableView(frame, style, parent) {}
