#pragma once

#include <QString>
#include <QUrl>

// The address of an image stored on the server, from its server-relative path; an empty address when the
// result would leave the server (then only the placeholder shows).
QUrl serverImageAddress(const QString& path);
