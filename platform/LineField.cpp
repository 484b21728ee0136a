/*
 * Builds line fields whose text Qt never cuts, by lifting the length cap first.
 */
#include "platform/LineField.h"

#include <limits>

LineField::LineField(QWidget* parent) : QLineEdit(parent)
{
    setMaxLength(std::numeric_limits<int>::max());
}

LineField::LineField(const QString& text, QWidget* parent) : LineField(parent)
{
    // Set after the delegated constructor lifts the cap, so no text is cut.
    setText(text);
}
