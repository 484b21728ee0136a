#pragma once

#include <QByteArray>
#include <QString>

// The demo's own pictures, drawn when the server starts (shapes only, so no font is needed): an avatar for
// each demo account and the receipt photo of the approval the demo starts with.
namespace DemoPictures {

// A 120 × 120 PNG: a head and shoulders on a disc whose colour comes from the account's number.
QByteArray avatarPng(const QString& account);
// A 480 × 640 PNG of a receipt: a sheet with lines of text drawn as bars and a stamp.
QByteArray receiptPng();

} // namespace DemoPictures
