#include "tests/support/RequestFront.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>

namespace {
using Clock = std::chrono::steady_clock;

// The start of a body kept in memory; the rest goes to a file as it comes.
constexpr std::size_t kBodyInMemory = 16 * 1024;
// Read from one connection at a time.
constexpr std::size_t kReadBytes = 64 * 1024;
// A chunk's size line, extensions included.
constexpr std::size_t kChunkLineBytes = 1024;
// How long a refused client is given to read the answer before its connection closes.
constexpr int kLingerMs = 1000;
// The pace a body must keep: each KiB that comes gives the request a second more.
constexpr std::int64_t kBodyBytesPerSecond = 1024;

bool isTokenChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool isToken(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c && isTokenChar(c); });
}

bool sameText(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Control characters other than a tab, a lone CR or LF among them, make a line malformed.
bool hasControl(std::string_view line)
{
    return std::any_of(line.begin(), line.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && c != '\t') || u == 0x7f;
    });
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A chunk's size line without its line end: hexadecimal digits, then optionally extensions after ";".
bool parseChunkSize(std::string_view line, std::uint64_t& size)
{
    std::size_t i = 0;
    size = 0;
    for (; i < line.size() && hexValue(line[i]) >= 0; ++i) {
        // Fifteen digits are far past any limit, and cannot overflow.
        if (i == 15)
            return false;
        size = size * 16 + std::uint64_t(hexValue(line[i]));
    }
    if (i == 0 || hasControl(line))
        return false;
    const std::string_view rest = trimmed(line.substr(i));
    return rest.empty() || rest.front() == ';';
}

// The chunked framing of a body, checked as it comes: each chunk's size line, its data and the line end after
// it, then the last chunk (size 0) and the blank line that ends the body. Trailer fields are refused: no
// client of this server sends them.
class ChunkReader
{
public:
    enum class Result { More, Done, Bad };

    // Reads from `data`; `used` tells how many of its bytes belong to the body.
    Result take(const char* data, std::size_t size, std::size_t& used)
    {
        used = 0;
        while (used < size) {
            if (m_state == State::Data) {
                const std::size_t n = std::size_t(std::min<std::uint64_t>(m_left, size - used));
                used += n;
                m_left -= n;
                if (m_left == 0)
                    m_state = State::DataEnd;
                continue;
            }
            const char c = data[used++];
            if (m_state != State::SizeLine) {
                // After a chunk's data, and after the last chunk: a line end and nothing else.
                if (c != (m_line.empty() ? '\r' : '\n'))
                    return Result::Bad;
                if (m_line.empty()) {
                    m_line.push_back(c);
                    continue;
                }
                m_line.clear();
                if (m_state == State::End)
                    return Result::Done;
                m_state = State::SizeLine;
                continue;
            }
            if (c != '\n') {
                if (m_line.size() >= kChunkLineBytes)
                    return Result::Bad;
                m_line.push_back(c);
                continue;
            }
            if (m_line.empty() || m_line.back() != '\r' ||
                !parseChunkSize({m_line.data(), m_line.size() - 1}, m_left))
                return Result::Bad;
            m_line.clear();
            m_state = m_left == 0 ? State::End : State::Data;
        }
        return Result::More;
    }

private:
    enum class State { SizeLine, Data, DataEnd, End };
    State m_state = State::SizeLine;
    std::string m_line;
    std::uint64_t m_left = 0;
};

// What the head of a request says of its body, or why it is refused.
struct Head
{
    int refusal = 0;
    std::string why;
    bool chunked = false;
    std::uint64_t length = 0;
    bool multipart = false;
    bool expectsContinue = false;
    // The head as handed on: as it came, without the Expect line the front has answered.
    std::string handedOn;
};

Head refused(int status, std::string why)
{
    Head head;
    head.refusal = status;
    head.why = std::move(why);
    return head;
}

// Reads the head (request line and header lines, each with its CRLF, then the blank line). The server's
// parser reads it again after the front: whatever the two could read differently (a lone CR or LF, a space
// before a colon, a folded line, a header field without a colon) is refused here, and so are headers that
// disagree on how long the body is or where the request goes.
Head readHeadLines(std::string_view text)
{
    Head head;
    std::size_t from = 0;
    bool first = true;
    int lengths = 0;
    int encodings = 0;
    int hosts = 0;
    bool typed = false;
    std::string_view encoding;
    for (;;) {
        const std::size_t end = text.find("\r\n", from);
        if (end == std::string_view::npos)
            return refused(400, "malformed request head");
        const std::string_view line = text.substr(from, end - from);
        const std::size_t next = end + 2;
        if (line.empty() && !first)
            break;
        if (hasControl(line))
            return refused(400, "malformed request head");
        if (first) {
            const std::size_t a = line.find(' ');
            const std::size_t b = a == std::string_view::npos ? a : line.find(' ', a + 1);
            if (b == std::string_view::npos || line.find(' ', b + 1) != std::string_view::npos ||
                !isToken(line.substr(0, a)) || b == a + 1 ||
                (line.substr(b + 1) != "HTTP/1.1" && line.substr(b + 1) != "HTTP/1.0"))
                return refused(400, "malformed request line");
            head.handedOn.append(text.substr(from, next - from));
            first = false;
            from = next;
            continue;
        }
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || !isToken(line.substr(0, colon)))
            return refused(400, "malformed header field");
        const std::string_view name = line.substr(0, colon);
        const std::string_view value = trimmed(line.substr(colon + 1));
        bool handOn = true;
        if (sameText(name, "Content-Length")) {
            if (++lengths > 1)
                return refused(400, "more than one Content-Length");
            if (value.empty() ||
                !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return refused(400, "malformed Content-Length");
            // Counted up to a bound far past any limit, so that a length of countless digits cannot overflow.
            constexpr std::uint64_t huge = 1ULL << 62;
            for (const char c : value)
                head.length = head.length > huge / 10
                                  ? huge
                                  : std::min(huge, head.length * 10 + std::uint64_t(c - '0'));
        } else if (sameText(name, "Transfer-Encoding")) {
            if (++encodings > 1)
                return refused(400, "more than one Transfer-Encoding");
            encoding = value;
        } else if (sameText(name, "Host")) {
            if (++hosts > 1)
                return refused(400, "more than one Host");
        } else if (sameText(name, "Content-Type")) {
            // The first one, as the server reads it.
            if (!typed)
                head.multipart = value.rfind("multipart/form-data", 0) == 0;
            typed = true;
        } else if (sameText(name, "Expect") && sameText(value, "100-continue")) {
            head.expectsContinue = true;
            handOn = false;
        }
        if (handOn)
            head.handedOn.append(text.substr(from, next - from));
        from = next;
    }
    head.handedOn.append("\r\n");
    if (encodings > 0) {
        if (lengths > 0)
            return refused(400, "both Content-Length and Transfer-Encoding");
        if (!sameText(encoding, "chunked"))
            return refused(501, "transfer coding not supported");
        head.chunked = true;
    }
    return head;
}

const char* reasonOf(int status)
{
    switch (status) {
    case 400:
        return "Bad Request";
    case 413:
        return "Payload Too Large";
    case 414:
        return "URI Too Long";
    case 431:
        return "Request Header Fields Too Large";
    case 501:
        return "Not Implemented";
    default:
        return "Internal Server Error";
    }
}

// Sends what the socket takes now; an answer of the front is small, and a fresh socket's buffer takes it.
void sendNow(int socket, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n =
            ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        sent += std::size_t(n);
    }
}

bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

// Appends to `to`, whose size stays within `bound`, growing its room no further than that.
void appendWithin(std::string& to, const char* data, std::size_t size, std::size_t bound)
{
    if (to.capacity() < to.size() + size)
        to.reserve(std::min(bound, std::max(to.size() + size, to.capacity() * 2)));
    to.append(data, size);
}

// A file without a name in `folder`: nothing is left of it however the connection ends.
int openSpill(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    std::string path = folder + "/body-XXXXXX";
    const int named = ::mkostemp(path.data(), O_CLOEXEC);
    if (named >= 0)
        ::unlink(path.c_str());
    return named;
}
} // namespace

ReceivedRequest::~ReceivedRequest()
{
    if (m_file >= 0)
        ::close(m_file);
}

struct RequestFront::Connection
{
    enum class Phase { Head, Body, Closing };

    int socket = -1;
    Phase phase = Phase::Head;
    Clock::time_point accepted;
    Clock::time_point lastByte;
    Clock::time_point closeBy;
    // The head as it comes; once it has ended, the head as handed on and the start of the body.
    std::string received;
    // Where the search for the end of the head goes on, and where its current line began.
    std::size_t scanned = 0;
    std::size_t lineStart = 0;
    std::size_t headBytes = 0;
    bool chunked = false;
    ChunkReader chunks;
    // With a Content-Length: the body bytes still to come.
    std::uint64_t remaining = 0;
    std::uint64_t bodyBytes = 0;
    std::uint64_t bodyLimit = 0;
    int spill = -1;

    // When the connection is closed unless it has moved on: its headers must end within the header time-out
    // of its acceptance; its body must not pause longer than the idle time-out, and the whole request must
    // come within the header time-out plus a second for every KiB of body received; a refused client is
    // given a moment to read the answer.
    Clock::time_point deadline(const Limits& limits) const
    {
        const auto headerEnd = accepted + std::chrono::milliseconds(limits.headerTimeoutMs);
        switch (phase) {
        case Phase::Head:
            return headerEnd;
        case Phase::Body:
            return std::min(lastByte + std::chrono::milliseconds(limits.bodyIdleTimeoutMs),
                            headerEnd + std::chrono::milliseconds(
                                            std::int64_t(std::min<std::uint64_t>(bodyBytes, 1ULL << 40) *
                                                         1000 / kBodyBytesPerSecond)));
        case Phase::Closing:
            break;
        }
        return closeBy;
    }

    void close()
    {
        if (socket >= 0)
            ::close(socket);
        if (spill >= 0)
            ::close(spill);
        socket = spill = -1;
    }
};

RequestFront::RequestFront(Limits limits, Ready ready)
    : m_limits(std::move(limits)), m_ready(std::move(ready)), m_buffer(kReadBytes)
{
    if (::pipe2(m_wake, O_NONBLOCK | O_CLOEXEC) != 0) {
        m_wake[0] = m_wake[1] = -1;
        return;
    }
    m_thread = std::thread([this] { run(); });
}

RequestFront::~RequestFront()
{
    stop();
    for (int fd : m_wake) {
        if (fd >= 0)
            ::close(fd);
    }
}

std::string RequestFront::answer(int status, const std::string& contentType, const std::string& body)
{
    return "HTTP/1.1 " + std::to_string(status) + " " + reasonOf(status) +
           "\r\nContent-Type: " + contentType + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

std::string RequestFront::plainAnswer(int status, const std::string& text)
{
    return answer(status, "text/plain; charset=utf-8", text + "\n");
}

void RequestFront::add(int socket)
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

void RequestFront::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    wake();
    if (m_thread.joinable())
        m_thread.join();
}

void RequestFront::wake()
{
    const char byte = 1;
    // A full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &byte, 1);
}

void RequestFront::run()
{
    std::vector<Connection> connections;
    std::vector<pollfd> fds;
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                break;
            const Clock::time_point now = Clock::now();
            for (const int socket : m_added) {
                Connection c;
                c.socket = socket;
                c.accepted = c.lastByte = now;
                connections.push_back(std::move(c));
            }
            m_added.clear();
        }

        fds.assign(1, pollfd{m_wake[0], POLLIN, 0});
        Clock::time_point earliest = Clock::time_point::max();
        for (const Connection& c : connections) {
            fds.push_back(pollfd{c.socket, POLLIN, 0});
            earliest = std::min(earliest, c.deadline(m_limits));
        }
        int timeoutMs = -1;
        if (earliest != Clock::time_point::max()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(earliest - Clock::now()).count();
            timeoutMs = int(std::clamp<long long>(left, 0, 60 * 1000));
        }
        if (::poll(fds.data(), nfds_t(fds.size()), timeoutMs) < 0 && errno != EINTR)
            break;
        if (fds[0].revents != 0) {
            char drain[64];
            while (::read(m_wake[0], drain, sizeof drain) > 0) {
            }
        }

        std::vector<Connection> still;
        still.reserve(connections.size());
        for (std::size_t i = 0; i < connections.size(); ++i) {
            Connection& c = connections[i];
            const bool kept = fds[i + 1].revents == 0 || take(c);
            if (!kept)
                continue;
            if (Clock::now() >= c.deadline(m_limits)) {
                c.close();
                continue;
            }
            still.push_back(std::move(c));
        }
        connections.swap(still);
    }

    std::lock_guard lock(m_mutex);
    for (Connection& c : connections)
        c.close();
    for (const int socket : m_added)
        ::close(socket);
    m_added.clear();
}

// Reads what has come on `c`; false once it has been handed on or closed.
bool RequestFront::take(Connection& c)
{
    std::size_t room = m_buffer.size();
    if (c.phase == Connection::Phase::Head)
        room = std::min(room, m_limits.maxHeaderBytes - c.received.size());
    const ssize_t n = ::recv(c.socket, m_buffer.data(), room, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return true;
    if (c.phase == Connection::Phase::Closing) {
        // Thrown away until the client has read the answer and closed, or the time is out.
        if (n > 0)
            return true;
        c.close();
        return false;
    }
    if (n <= 0) {
        // Closed (or reset) before the request ended: a body cut short is answered, should the client still
        // read, and never carried out.
        if (n == 0 && c.phase == Connection::Phase::Body)
            sendNow(c.socket, plainAnswer(400, "request body cut short"));
        c.close();
        return false;
    }
    c.lastByte = Clock::now();
    if (c.phase == Connection::Phase::Body)
        return takeBody(c, m_buffer.data(), std::size_t(n));
    appendWithin(c.received, m_buffer.data(), std::size_t(n), m_limits.maxHeaderBytes);
    return readHead(c);
}

bool RequestFront::readHead(Connection& c)
{
    // Line by line, each within the line limit, up to the blank line that ends the head.
    std::size_t end = std::string::npos;
    for (;;) {
        const std::size_t lf = c.received.find('\n', c.scanned);
        const std::size_t lineBytes = (lf == std::string::npos ? c.received.size() : lf + 1) - c.lineStart;
        if (lineBytes > m_limits.maxLineBytes)
            return c.lineStart == 0 ? refuse(c, 414, "request line too long")
                                    : refuse(c, 431, "request header line too long");
        if (lf == std::string::npos) {
            c.scanned = c.received.size();
            break;
        }
        const bool blank = lineBytes == 2 && c.received[c.lineStart] == '\r';
        c.scanned = c.lineStart = lf + 1;
        if (blank) {
            end = lf + 1;
            break;
        }
    }
    if (end == std::string::npos) {
        if (c.received.size() >= m_limits.maxHeaderBytes)
            return refuse(c, 431, "request headers too large");
        return true;
    }

    Head head = readHeadLines(std::string_view(c.received).substr(0, end));
    if (head.refusal != 0)
        return refuse(c, head.refusal, head.why);
    c.bodyLimit = head.multipart ? m_limits.maxMultipartBodyBytes : m_limits.maxOtherBodyBytes;
    if (!head.chunked && head.length > c.bodyLimit)
        return refuse(c, 413, "request body too large");
    const std::string start = c.received.substr(end);
    c.received = std::move(head.handedOn);
    c.headBytes = c.received.size();
    c.phase = Connection::Phase::Body;
    c.chunked = head.chunked;
    c.remaining = head.length;
    if (!c.chunked && c.remaining == 0) {
        // No body: whatever came after the head is not this request's.
        m_ready(c.socket, std::make_shared<ReceivedRequest>(std::move(c.received), -1));
        c.socket = -1;
        return false;
    }
    if (head.expectsContinue && start.empty())
        sendNow(c.socket, "HTTP/1.1 100 Continue\r\n\r\n");
    return start.empty() || takeBody(c, start.data(), start.size());
}

bool RequestFront::takeBody(Connection& c, const char* data, std::size_t size)
{
    std::size_t used = size;
    bool whole = false;
    if (c.chunked) {
        switch (c.chunks.take(data, size, used)) {
        case ChunkReader::Result::Bad:
            return refuse(c, 400, "malformed chunked body");
        case ChunkReader::Result::Done:
            whole = true;
            break;
        case ChunkReader::Result::More:
            break;
        }
    } else {
        used = std::size_t(std::min<std::uint64_t>(size, c.remaining));
        c.remaining -= used;
        whole = c.remaining == 0;
    }
    c.bodyBytes += used;
    if (c.bodyBytes > c.bodyLimit)
        return refuse(c, 413, "request body too large");
    if (!keep(c, data, used))
        return refuse(c, 500, "cannot take the request");
    if (!whole)
        return true;
    m_ready(c.socket, std::make_shared<ReceivedRequest>(std::move(c.received), c.spill));
    c.socket = c.spill = -1;
    return false;
}

bool RequestFront::keep(Connection& c, const char* data, std::size_t size)
{
    if (c.spill < 0 && c.received.size() - c.headBytes + size <= kBodyInMemory) {
        appendWithin(c.received, data, size, c.headBytes + kBodyInMemory);
        return true;
    }
    if (c.spill < 0)
        c.spill = openSpill(m_limits.spillFolder);
    return c.spill >= 0 && writeAll(c.spill, data, size);
}

// Answers, stops sending, and takes in (and throws away) what the client still sends for a moment, so that
// closing does not reset the connection before the client has read the answer.
bool RequestFront::refuse(Connection& c, int status, const std::string& text)
{
    sendNow(c.socket,
            status == 413 && !m_limits.tooLarge.empty() ? m_limits.tooLarge : plainAnswer(status, text));
    ::shutdown(c.socket, SHUT_WR);
    if (c.spill >= 0)
        ::close(c.spill);
    c.spill = -1;
    std::string().swap(c.received);
    c.phase = Connection::Phase::Closing;
    c.closeBy = Clock::now() + std::chrono::milliseconds(kLingerMs);
    return true;
}
