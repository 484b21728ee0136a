/*
 * Serves the body from memory and records the furthest point read, which is what seek checks
 * before letting Qt rewind.
 */
#include "platform/net/OnceBody.h"

#include <cstring>

OnceBody::OnceBody(const QByteArray& bytes, QObject* parent) : QIODevice(parent), m_bytes(bytes)
{
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

bool OnceBody::seek(qint64 pos)
{
    if (pos < m_readUpTo)
        return false;
    return QIODevice::seek(pos);
}

bool OnceBody::reset()
{
    return seek(0);
}

qint64 OnceBody::readData(char* data, qint64 maxSize)
{
    const qint64 at = pos();
    const qint64 n = qBound<qint64>(0, m_bytes.size() - at, maxSize);
    if (n > 0)
        std::memcpy(data, m_bytes.constData() + at, size_t(n));
    // Only the furthest point counts: after reading 100 bytes from 0, seeking back to 50 or to 0
    // is refused.
    m_readUpTo = qMax(m_readUpTo, at + n);
    return n;
}

qint64 OnceBody::writeData(const char*, qint64)
{
    return -1;
}
