#pragma once

#include <QByteArray>
#include <QStringList>

// Paths of the regular files under the given folders (recursively, hidden ones included, links not followed)
// whose bytes contain needle. Used to prove that a secret reached no file in plain text.
QStringList filesContaining(const QStringList& roots, const QByteArray& needle);
