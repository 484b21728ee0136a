#pragma once

class HttpReply;
class HttpRequest;

// Sends HTTP requests. One channel keeps its own connections (Qt opens at most six to one host at a time
// per channel); it is made by NetModule::createChannel() and belongs to its maker, and is used on the thread
// that made it (the app's requests: the main thread; the image loader: its transfer thread).
class HttpChannel
{
public:
    virtual ~HttpChannel() = default;

    // Starts the request. The caller deletes the reply when done (see HttpReply); it always ends with
    // finished(), also when the request could not start.
    virtual HttpReply* send(const HttpRequest& request) = 0;
};
