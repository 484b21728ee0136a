#pragma once

#include <QString>

// The server names each operation by a path under the base URL; the client names it by an action number.
namespace NetActionTable {

constexpr int kFirstAct = 0;
constexpr int kLastAct = 88;

// The action's path relative to the base URL ("services/GetUser.ashx"), or an empty text for a number that
// names no path (5 to 8, 14, 35, and anything outside 0 to 88).
QString pathByAct(int act);

// Whether the action creates, changes or deletes something on the server (a filing, a decision, a reply, a
// profile change...). Such requests run under the blocking overlay, so a second tap cannot send one twice.
// The push-id upload (53) is left out: the app sends it by itself in the background.
bool changesServer(int act);

} // namespace NetActionTable
