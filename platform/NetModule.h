#pragma once

#include <QString>

#include <memory>

class CachingHttpChannel;
class HttpChannel;

// The network module (Qt Network behind the HttpChannel interface) is a plugin loaded with the first
// channel, which the app makes for its first request: merely linking Qt Network, with the Kerberos, proxy
// and compression libraries it brings, costs every launch memory and time before the first screen is
// painted, which needs no request.
//
// The module is looked for at $KESTRUNE_NET_MODULE (a file) when set, else as "modules/<file>" next to the
// executable's folder or inside it. A failed load is tried again for the next channel.
class NetModule
{
public:
    // A new channel. When the module cannot be loaded (logged), every request sent on the channel ends as a
    // transport error that names the reason: never a crash, never a request that hangs.
    // On another thread than the main one, the module must be loaded already (load()): until it is, the
    // channel is one whose every request fails, saying so.
    static std::unique_ptr<HttpChannel> createChannel();
    // A new channel that keeps its GET replies in `directory` (see CachingHttpChannel); nothing when the
    // module cannot be loaded, or is not loaded yet on another thread than the main one (createChannel() then
    // makes the channel that says why).
    static std::unique_ptr<CachingHttpChannel> createCachingChannel(const QString& directory,
                                                                    qint64 maximumBytes);
    // Loads the module now unless it is loaded; false when it cannot be (logged). Main thread only.
    static bool load();

    // Whether the module has been loaded into the process.
    static bool isLoaded();
    // Why the last load failed (empty when it did not).
    static QString errorString();
    // The file name of the module on this platform.
    static QString fileName();
};
