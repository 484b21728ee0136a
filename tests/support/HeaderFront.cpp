/*
 * Reads request headers for many connections on one thread with poll over a wake pipe plus every
 * socket still waiting. add() queues sockets under the mutex and writes to the pipe so poll
 * returns; run() then adopts them, gives each a deadline, and appends what arrives until a blank
 * line ends the headers. A finished socket goes, with its bytes, to the ready callback; one that
 * times out, fills the size limit, closes or errors is closed. stop() sets the flag, wakes and
 * joins, and run() closes whatever remains.
 */
#include "tests/support/HeaderFront.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace {
using Clock = std::chrono::steady_clock;

struct Waiting
{
    int socket;
    Clock::time_point deadline;
    std::string received;
};
} // namespace

HeaderFront::HeaderFront(int headerTimeoutMs, std::size_t maxHeaderBytes, Ready ready)
    : m_headerTimeoutMs(std::max(1, headerTimeoutMs)),
      m_maxHeaderBytes(std::max<std::size_t>(4, maxHeaderBytes)), m_ready(std::move(ready))
{
    // Without a pipe no thread starts, so add() closes every socket it is given.
    if (::pipe2(m_wake, O_NONBLOCK | O_CLOEXEC) != 0) {
        m_wake[0] = m_wake[1] = -1;
        return;
    }
    m_thread = std::thread([this] { run(); });
}

HeaderFront::~HeaderFront()
{
    stop();
    for (int fd : m_wake) {
        if (fd >= 0)
            ::close(fd);
    }
}

void HeaderFront::add(int socket)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_stopping && m_thread.joinable()) {
            m_added.push_back(socket);
            socket = -1;
        }
    }
    if (socket >= 0) {
        ::close(socket);
        return;
    }
    wake();
}

void HeaderFront::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    wake();
    if (m_thread.joinable())
        m_thread.join();
}

void HeaderFront::wake()
{
    const char byte = 1;
    // A full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &byte, 1);
}

void HeaderFront::run()
{
    std::vector<Waiting> waiting;
    std::vector<pollfd> fds;
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                break;
            // The deadline counts from when this loop adopts the socket, and all sockets adopted
            // in one pass share it.
            const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_headerTimeoutMs);
            for (const int socket : m_added)
                waiting.push_back({socket, deadline, {}});
            m_added.clear();
        }

        fds.assign(1, pollfd{m_wake[0], POLLIN, 0});
        Clock::time_point earliest = Clock::time_point::max();
        for (const Waiting& w : waiting) {
            fds.push_back(pollfd{w.socket, POLLIN, 0});
            earliest = std::min(earliest, w.deadline);
        }
        int timeoutMs = -1;
        if (earliest != Clock::time_point::max()) {
            // Rounding up keeps poll from waking just short of a deadline and spinning; past
            // deadlines give 0, and the wait is capped at a minute.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(earliest - Clock::now()).count();
            timeoutMs = int(std::clamp<long long>(left, 0, 60 * 1000));
        }
        if (::poll(fds.data(), nfds_t(fds.size()), timeoutMs) < 0 && errno != EINTR)
            break;
        // Draining the pipe lets the next poll block again.
        if (fds[0].revents != 0) {
            char drain[64];
            while (::read(m_wake[0], drain, sizeof drain) > 0) {
            }
        }

        const Clock::time_point now = Clock::now();
        std::vector<Waiting> still;
        still.reserve(waiting.size());
        for (std::size_t i = 0; i < waiting.size(); ++i) {
            Waiting& w = waiting[i];
            bool ended = false;
            bool drop = false;
            // Entry 0 is the pipe, so socket i sits at i + 1.
            if (fds[i + 1].revents != 0) {
                char buffer[8192];
                // Reads never exceed the remaining budget, so received tops out at exactly
                // maxHeaderBytes, where an unended request is dropped.
                const std::size_t room = std::min(sizeof buffer, m_maxHeaderBytes - w.received.size());
                const ssize_t n = ::recv(w.socket, buffer, room, MSG_DONTWAIT);
                if (n > 0) {
                    // The blank line may straddle what came before.
                    const std::size_t from = w.received.size() >= 3 ? w.received.size() - 3 : 0;
                    w.received.append(buffer, std::size_t(n));
                    ended = w.received.find("\r\n\r\n", from) != std::string::npos;
                    drop = !ended && w.received.size() >= m_maxHeaderBytes;
                } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                    drop = true;
                }
            }
            // Checked even after data came, so a client trickling one byte at a time is still
            // dropped.
            if (!ended && !drop && now >= w.deadline)
                drop = true;
            // Runs without the lock; the callback takes ownership of the socket.
            if (ended)
                m_ready(w.socket, std::move(w.received));
            else if (drop)
                ::close(w.socket);
            else
                still.push_back(std::move(w));
        }
        waiting.swap(still);
    }

    // Sockets added after stopping was seen are closed here as well.
    std::lock_guard lock(m_mutex);
    for (const Waiting& w : waiting)
        ::close(w.socket);
    for (const int socket : m_added)
        ::close(socket);
    m_added.clear();
}
