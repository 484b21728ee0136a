/*
 * Computes SHA-256 digests with the system crypto library, resolved at run time, and falls back to
 * QCryptographicHash when the library or a call fails. crypto() fills one shared table of entry
 * points on first use. of() hashes in one call, while Hash keeps either a library context or a Qt
 * hash for its whole life, chosen in the constructor.
 */
#include "platform/Sha256.h"

#include <QCryptographicHash>
#include <QLibrary>

#include <openssl/evp.h>

namespace {
// Either every pointer is set or none is, so a check of one pointer stands for all of them.
struct Crypto
{
    decltype(&EVP_Digest) digest = nullptr;
    decltype(&EVP_sha256) sha256 = nullptr;
    decltype(&EVP_MD_CTX_new) newContext = nullptr;
    decltype(&EVP_MD_CTX_free) freeContext = nullptr;
    decltype(&EVP_DigestInit_ex) init = nullptr;
    decltype(&EVP_DigestUpdate) update = nullptr;
    decltype(&EVP_DigestFinal_ex) final = nullptr;
};

// Resolved once, whichever thread asks first; the library stays loaded for the run. The major version is
// that of the header the types above come from.
const Crypto& crypto()
{
    // A function-local static is initialised once, and C++ makes that initialisation thread-safe.
    static const Crypto resolved = [] {
        Crypto found;
        // Loads the crypto library with major version 3; if loading fails, every pointer stays
        // null.
        QLibrary library(QStringLiteral("crypto"), 3);
        if (!library.load())
            return found;
        found.digest = reinterpret_cast<decltype(&EVP_Digest)>(library.resolve("EVP_Digest"));
        found.sha256 = reinterpret_cast<decltype(&EVP_sha256)>(library.resolve("EVP_sha256"));
        found.newContext = reinterpret_cast<decltype(&EVP_MD_CTX_new)>(library.resolve("EVP_MD_CTX_new"));
        found.freeContext = reinterpret_cast<decltype(&EVP_MD_CTX_free)>(library.resolve("EVP_MD_CTX_free"));
        found.init = reinterpret_cast<decltype(&EVP_DigestInit_ex)>(library.resolve("EVP_DigestInit_ex"));
        found.update = reinterpret_cast<decltype(&EVP_DigestUpdate)>(library.resolve("EVP_DigestUpdate"));
        found.final = reinterpret_cast<decltype(&EVP_DigestFinal_ex)>(library.resolve("EVP_DigestFinal_ex"));
        // A single missing symbol disables the library entirely, so no half-filled table is ever
        // used.
        if (!found.digest || !found.sha256 || !found.newContext || !found.freeContext || !found.init ||
            !found.update || !found.final)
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
        // A SHA-256 digest is 32 bytes. Any failure or other length falls through to Qt's digest,
        // which gives the same result.
        if (library.digest(bytes.constData(), size_t(bytes.size()), digest, &length, library.sha256(),
                           nullptr) == 1 &&
            length == 32)
            return QByteArray(reinterpret_cast<const char*>(digest), int(length));
    }
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

struct Hash::Private
{
    // Null means addData and result use fallback instead.
    EVP_MD_CTX* context = nullptr; // the library's, when it is there
    QCryptographicHash fallback{QCryptographicHash::Sha256};
};

Hash::Hash() : d(new Private)
{
    const Crypto& library = crypto();
    if (library.newContext) {
        d->context = library.newContext();
        // When the context cannot be set up, it is freed and the fallback is used, so the other
        // methods decide by the context alone.
        if (d->context && library.init(d->context, library.sha256(), nullptr) != 1) {
            library.freeContext(d->context);
            d->context = nullptr;
        }
    }
}

Hash::~Hash()
{
    if (d->context)
        crypto().freeContext(d->context);
    delete d;
}

void Hash::addData(const char* data, qsizetype size)
{
    if (d->context)
        crypto().update(d->context, data, size_t(size));
    else
        d->fallback.addData(QByteArrayView(data, size));
}

QByteArray Hash::result()
{
    if (!d->context)
        return d->fallback.result();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // A failure here returns an empty array: the data was fed only to the context, so the fallback
    // has nothing to finish.
    if (crypto().final(d->context, digest, &length) != 1 || length != 32)
        return {};
    return QByteArray(reinterpret_cast<const char*>(digest), int(length));
}

} // namespace Sha256
