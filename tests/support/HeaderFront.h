#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The stage between accepting a connection and serving it: one thread reads the request headers of every
// new connection at once (poll), and hands a connection on only when its headers have ended, so that
// clients sending their headers slowly, or not at all, hold no worker. A connection whose headers have not
// ended within the time limit, that sends more than the size limit without ending them, or that closes
// first, is closed.
class HeaderFront
{
public:
    // Called on the front's thread with a connection whose headers have ended and the bytes read from it
    // (the headers, and whatever of the body came with them); it owns the socket from then on.
    using Ready = std::function<void(int socket, std::string received)>;

    HeaderFront(int headerTimeoutMs, std::size_t maxHeaderBytes, Ready ready);
    // Stops.
    ~HeaderFront();
    HeaderFront(const HeaderFront&) = delete;
    HeaderFront& operator=(const HeaderFront&) = delete;

    // Takes an accepted connection (and its ownership); from any thread.
    void add(int socket);
    // Closes the connections still waiting and joins the thread; nothing is handed on after it returns.
    void stop();

private:
    void run();
    void wake();

    const int m_headerTimeoutMs;
    const std::size_t m_maxHeaderBytes;
    const Ready m_ready;
    int m_wake[2] = {-1, -1};
    std::mutex m_mutex;
    std::vector<int> m_added;
    bool m_stopping = false;
    std::thread m_thread;
};
