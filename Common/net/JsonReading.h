#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// Readings of server values. None of them throws or fails: a value of an unexpected type reads as absent
// (0, NO, a null text, no list).
//
// - intOf: a number (cut towards zero), or a text that starts with a decimal integer after blanks ("12",
//   " -3", "42abc"); anything else is 0. Values beyond the 64-bit range stop at its ends.
// - smallIntOf: the same into 32 bits (stopping at the ends of that range).
// - codeOf: a code of the server ("isSuccess", a state, a type): a JSON number that is a whole number in the
//   int range, or a text that is just such a number in decimal digits, with a leading "-" for a negative one
//   and nothing else; a value that is absent reads as 0, as every absent number does. Anything else is no
//   code: "7x", "7.0", " 7", "+7", "", a number past the int range, true, a list. Every reading of a code
//   goes through it, so a code that is not one shows the same on every screen (each table's text for an
//   unknown code) and drives no screen as a known one would.
// - boolOf: a non-zero number, the JSON true, or a text whose first significant character (after blanks,
//   an optional sign and leading zeros) is a digit 1 to 9 or Y or T in either case.
// - textOf: a text as it comes; a finite number as its decimal text; anything else (missing too) a null
//   text.
// - arrayOf / objectOf: the value when it is a list / a dictionary, otherwise nothing.
qint64 intOf(const QJsonValue& value);
int smallIntOf(const QJsonValue& value);
std::optional<int> codeOf(const QJsonValue& value);
bool boolOf(const QJsonValue& value);
QString textOf(const QJsonValue& value);
std::optional<QJsonArray> arrayOf(const QJsonValue& value);
std::optional<QJsonObject> objectOf(const QJsonValue& value);
