#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// One part of a multipart body that carries a file.
struct FixtureFilePart
{
    QString name; // the form field
    QString fileName;
    QString contentType;
    QByteArray data;
    // When the server writes file parts to disk as they arrive (the sample server), the file holding this
    // one, and its size; `data` is then empty. The file goes once the request is answered, unless the
    // responder moved it away.
    QString spoolPath;
    qint64 spooledBytes = 0;

    qint64 size() const { return spoolPath.isEmpty() ? data.size() : spooledBytes; }
    // Its first `count` bytes at most, from memory or from its file.
    QByteArray head(qsizetype count) const;
};

// One request as the fixture server received it.
struct FixtureRequest
{
    QString method;
    // Decoded, without the leading "/": "services/GetUser.ashx".
    QString path;
    QList<QPair<QString, QString>> query;
    // Every header as sent (names in their original case).
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray contentType;
    // The raw body; empty for multipart bodies, whose parts are in formFields and files.
    QByteArray body;
    // The body parsed, when it is a JSON object (whatever content type it came with).
    bool isJson = false;
    QJsonObject json;
    // URL-encoded fields, or the multipart parts without a file name, in the order sent.
    QList<QPair<QString, QString>> formFields;
    QList<FixtureFilePart> files;

    // Case-insensitive; empty when absent.
    QByteArray header(const QByteArray& name) const;
    bool isMultipart() const;
    bool isUrlEncoded() const;
    QString queryValue(const QString& name) const;
    // The first value of a form field; a null text when absent.
    QString field(const QString& name) const;
    bool hasField(const QString& name) const;
    QStringList fieldNames() const;
    // The first file part of a field, or nullptr.
    const FixtureFilePart* file(const QString& name) const;

    // Splits "a=1&b=x+y" into decoded pairs ("+" is a space, "%2B" a plus sign).
    static QList<QPair<QString, QString>> parseUrlEncoded(const QByteArray& text);
};
