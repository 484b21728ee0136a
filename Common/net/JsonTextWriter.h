#pragma once

#include <QJsonValue>
#include <QString>

// Writes JSON in the readable form the server and earlier builds know: one member or element per line, two
// spaces of indentation per level, " : " between a key and its value. Text is written as UTF-8 characters
// (only quotes, backslashes and control characters are escaped).
namespace JsonTextWriter {

QString write(const QJsonValue& value);

} // namespace JsonTextWriter
