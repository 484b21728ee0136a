#include "platform/Sha256.h"

#include <QCryptographicHash>
#include <QLibrary>

#include <openssl/evp.h>

namespace {
struct Crypto
{
    decltype(&EVP_Digest) digest = nullptr;
    decltype(&EVP_sha256) sha256 = nullptr;
};

// Resolved once, whichever thread asks first; the library stays loaded for the run. The major version is
// that of the header the types above come from.
const Crypto& crypto()
{
    static const Crypto resolved = [] {
        Crypto found;
        QLibrary library(QStringLiteral("crypto"), 3);
        if (!library.load())
            return found;
        found.digest = reinterpret_cast<decltype(&EVP_Digest)>(library.resolve("EVP_Digest"));
        found.sha256 = reinterpret_cast<decltype(&EVP_sha256)>(library.resolve("EVP_sha256"));
        if (!found.digest || !found.sha256)
            found = Crypto{};
        return found;
    }();
    return resolved;
}
} // namespace

namespace Sha256 {

QByteArray of(const QByteArray& bytes)
{
    const Crypto& library = crypto();
    if (library.digest) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (library.digest(bytes.constData(), size_t(bytes.size()), digest, &length, library.sha256(),
                           nullptr) == 1 &&
            length == 32)
            return QByteArray(reinterpret_cast<const char*>(digest), int(length));
    }
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

} // namespace Sha256
