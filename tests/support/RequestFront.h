#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One request as the front read it: its head and the first bytes of its body in memory, the rest of the body
// in a file without a name (gone once closed), so that many uploads at once do not fill the memory.
class ReceivedRequest
{
public:
    ReceivedRequest(std::string bytes, int file) : m_bytes(std::move(bytes)), m_file(file) {}
    ~ReceivedRequest();
    ReceivedRequest(const ReceivedRequest&) = delete;
    ReceivedRequest& operator=(const ReceivedRequest&) = delete;

    const std::string& bytes() const { return m_bytes; }
    // What follows bytes(), from its start; -1 when the whole request is in bytes().
    int file() const { return m_file; }

private:
    std::string m_bytes;
    int m_file;
};

// The stage between accepting a connection and serving it: one thread reads every new connection at once
// (poll), its headers and then its body, and hands a connection on only when its whole request has come, so
// that clients sending slowly, or not at all, hold no worker, and a request cut short is never carried out.
//
// What it refuses, answering with a status line and closing: a head that is malformed or whose headers
// disagree (two Content-Length, two Host, Content-Length with Transfer-Encoding) or a body whose chunks are
// malformed or that ends before its length (400), a head over its size limit or a header line over the line
// limit (431), a request line over the line limit (414), a transfer coding other than chunked (501), a body
// over its limit (413). What it closes without an answer: a connection whose headers have not ended within
// the header time-out, whose body has paused longer than the idle time-out, or whose request has not come
// within the header time-out plus one second for every KiB of its body received (so a body must keep a
// pace of 1 KiB/s).
class RequestFront
{
public:
    struct Limits
    {
        int headerTimeoutMs = 5000;
        int bodyIdleTimeoutMs = 5000;
        // The request line and header lines up to the blank line that ends them.
        std::size_t maxHeaderBytes = 64 * 1024;
        // One line of them, its line end included.
        std::size_t maxLineBytes = 8192;
        // The body as sent (chunk framing included): multipart bodies, and any other.
        std::uint64_t maxMultipartBodyBytes = 64 * 1024 * 1024;
        std::uint64_t maxOtherBodyBytes = 1024 * 1024;
        // Where a body too long to keep in memory is written as it comes.
        std::string spillFolder = "/tmp";
        // The whole answer to a body over its limit (status line, headers, body).
        std::string tooLarge;
    };

    // Called on the front's thread with a connection whose request has come whole; it owns the socket from
    // then on.
    using Ready = std::function<void(int socket, std::shared_ptr<ReceivedRequest> request)>;

    RequestFront(Limits limits, Ready ready);
    // Stops.
    ~RequestFront();
    RequestFront(const RequestFront&) = delete;
    RequestFront& operator=(const RequestFront&) = delete;

    // Takes an accepted connection (and its ownership); from any thread.
    void add(int socket);
    // Closes the connections still coming in and joins the thread; nothing is handed on after it returns.
    void stop();

    // A whole answer as the front writes it: status line, type, length, "Connection: close", body.
    static std::string answer(int status, const std::string& contentType, const std::string& body);
    static std::string plainAnswer(int status, const std::string& text);

private:
    struct Connection;
    void run();
    void wake();
    bool take(Connection& c);
    bool readHead(Connection& c);
    bool takeBody(Connection& c, const char* data, std::size_t size);
    bool keep(Connection& c, const char* data, std::size_t size);
    bool refuse(Connection& c, int status, const std::string& text);

    const Limits m_limits;
    const Ready m_ready;
    int m_wake[2] = {-1, -1};
    std::mutex m_mutex;
    std::vector<int> m_added;
    bool m_stopping = false;
    std::vector<char> m_buffer;
    std::thread m_thread;
};
