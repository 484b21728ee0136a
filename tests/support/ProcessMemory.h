#pragma once

#include <QByteArray>
#include <QFile>

// This process's memory as Linux tells it in /proc/self/status: `key` "VmRSS:" for what is resident now,
// "VmHWM:" for the most since resetPeak(); in bytes, -1 when it cannot be read.
inline qint64 statusBytes(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// Starts the peak ("VmHWM:") over from what is resident now.
inline bool resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}
