#pragma once

#include <QString>

class QPushButton;

// The titled bar buttons ("提交", "添加", "删除", "确定", "指派", "评价"): white text in the
// system font of 16 points on a clear button `width` by 44 points.
QPushButton* makeTextBarButton(const QString& title, int width);
