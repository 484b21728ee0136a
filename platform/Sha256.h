#pragma once

#include <QByteArray>

// SHA-256 of bytes held in memory, for checking that a picked photo is still the file that was picked. Qt's
// own digest runs at about a tenth of the speed of the system's crypto library (which uses the processor's
// SHA instructions), and a photo is hashed when it is picked and again before its upload. The library is
// loaded at the first digest, never at launch; without it Qt's digest gives the same result. Any thread.
namespace Sha256 {
QByteArray of(const QByteArray& bytes);

// The same digest taken piece by piece, for bytes that pass through without being held together.
class Hash
{
public:
    Hash();
    ~Hash();
    Hash(const Hash&) = delete;
    Hash& operator=(const Hash&) = delete;
    void addData(const char* data, qsizetype size);
    // The digest of everything added; the hash is spent then.
    QByteArray result();

private:
    struct Private;
    Private* d;
};
} // namespace Sha256
