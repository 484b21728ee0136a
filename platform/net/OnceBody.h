#pragma once

#include <QByteArray>
#include <QIODevice>

// The body of a request that must reach the server at most once, read from memory. Qt sends a request again
// by itself when its connection closes before any reply: it rewinds the body (reset()) and starts over, and
// the request fails instead when the body cannot be rewound. This one rewinds only while none of it has been
// read, so once any of it went out it is never sent a second time.
//
// Random access with a known size, so Qt streams it as it stands (no copy of its own) and declares its
// length; not a QBuffer, which Qt reads through a rewindable shortcut of its own.
class OnceBody : public QIODevice
{
    Q_OBJECT
public:
    // Opened for reading. The bytes are shared, not copied.
    explicit OnceBody(const QByteArray& bytes, QObject* parent = nullptr);

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_bytes.size(); }
    // Refused, once any of the body was read, for any place before the one reached.
    bool seek(qint64 pos) override;
    bool reset() override;
    // The server answered with a redirect that keeps the body (307, 308): it was not carried out, and Qt
    // rewinds the body once to send it where the server said.
    void allowRewind() { m_readUpTo = 0; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    const QByteArray m_bytes;
    qint64 m_readUpTo = 0;
};
