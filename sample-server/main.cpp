// kestrune-sample-server: the property-service server for local trials, answering from a folder of canned
// replies. Usage: kestrune-sample-server --port 8686 --data sample-server/data
// The limits (workers, request time-outs, upload size) keep one client from holding the server; tests shorten
// them. Sessions are issued at sign-in; --fixed-sessions (for tests with data folders of their own, never
// the demo) also takes the sessions that the canned sign-in replies name.
#include "sample-server/LongTextProbe.h"
#include "sample-server/SampleData.h"
#include "sample-server/SampleRoad.h"
#include "tests/support/FixtureServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <malloc.h>
#include <mutex>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    // Only async-signal-safe work here; the event loop does the rest.
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

void printLine(const QString& line)
{
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::fputs(line.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Only requests addressed to this machine by name or loopback address are answered: a page of another
// site that rebinds its own name to 127.0.0.1 sends its own name as the Host and must not read the data.
bool isAddressedToThisMachine(const FixtureRequest& request)
{
    QByteArray host = request.header("host").trimmed().toLower();
    const qsizetype colon = host.lastIndexOf(':');
    if (colon >= 0) {
        const QByteArray port = host.mid(colon + 1);
        bool ok = false;
        port.toUInt(&ok);
        if (!ok && !port.isEmpty())
            return false;
        host.truncate(colon);
    }
    return host == "127.0.0.1" || host == "localhost";
}
} // namespace

int main(int argc, char* argv[])
{
    // Blocks of a large file served (a photo is read whole) are given back to the system as soon as they
    // are freed. By default the allocator raises this threshold to the largest block freed, and each worker
    // thread then keeps its own freed megabytes: 32 workers serving 15 MiB photos held close to 1 GiB.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kestrune-sample-server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Sample property-service server for local trials."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0: any free port)."),
                      QStringLiteral("N"), QStringLiteral("8686")});
    parser.addOption({QStringLiteral("data"), QStringLiteral("Folder of the canned replies."),
                      QStringLiteral("DIR"), QStringLiteral("sample-server/data")});
    parser.addOption(
        {QStringLiteral("uploads"),
         QStringLiteral("Folder for the uploaded files (default: a temporary one, removed at exit)."),
         QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("workers"),
                      QStringLiteral("Threads serving requests that have arrived whole (one thread reads the "
                                     "requests of all connections before that)."),
                      QStringLiteral("N"), QStringLiteral("32")});
    parser.addOption({QStringLiteral("header-timeout-ms"),
                      QStringLiteral("Time a connection has from being accepted to the end of its request "
                                     "headers; the whole request has this plus a second for every KiB of its "
                                     "body, which may not pause for more than 5 seconds. A slower one is "
                                     "closed."),
                      QStringLiteral("MS"), QStringLiteral("10000")});
    parser.addOption({QStringLiteral("max-upload-bytes"),
                      QStringLiteral("Largest multipart body taken; its files are written to disk as they "
                                     "arrive. Other bodies (JSON, forms) and multipart fields are refused "
                                     "over 1 MiB."),
                      QStringLiteral("BYTES"), QString::number(64 * 1024 * 1024)});
    parser.addOption({QStringLiteral("fixed-sessions"),
                      QStringLiteral("For tests with data folders of their own: also accept the sessions the "
                                     "canned sign-in replies name, from the start. Without it (as the demo "
                                     "runs) only sessions issued at sign-in are accepted.")});
    parser.addOption(
        {QStringLiteral("probe-log"),
         QStringLiteral("For the tests of what the app sends back: where the probe writes what it "
                        "finds (see sample-server/LongTextProbe.h)."),
         QStringLiteral("FILE")});
    parser.addOption(
        {QStringLiteral("probe-bound"),
         QStringLiteral("The app's bound on a text, in UTF-16 units, for the probe's long text."),
         QStringLiteral("UNITS")});
    parser.addOption({QStringLiteral("probe-record"),
                      QStringLiteral("The probe notes which texts of the replies come back in requests.")});
    parser.addOption({QStringLiteral("probe-lengthen"),
                      QStringLiteral("The probe makes the text at this place of an action's replies long and "
                                     "reports any request holding a run of it."),
                      QStringLiteral("PATH|KEYS")});
    parser.process(app);

    FixtureServer::Limits limits;
    bool limitsOk = true;
    const auto positive = [&parser, &limitsOk](const char* name) {
        bool ok = false;
        const qint64 value = parser.value(QString::fromLatin1(name)).toLongLong(&ok);
        limitsOk = limitsOk && ok && value > 0;
        return value;
    };
    limits.workers = int(qMin<qint64>(positive("workers"), 1024));
    limits.headerTimeoutMs = int(qMin<qint64>(positive("header-timeout-ms"), 3600 * 1000));
    limits.maxBodyBytes = positive("max-upload-bytes");
    // JSON and form bodies are read into memory: the app's largest are forms of a few KiB of text.
    limits.maxFieldBytes = 1024 * 1024;
    if (!limitsOk) {
        std::fprintf(stderr, "invalid limits\n");
        return 2;
    }
    // Refused in the envelope the app reads, so it shows the reason.
    limits.tooLarge = SampleContext::failure(QStringLiteral("上传的文件太大"));
    limits.tooLarge.status = 413;

    bool ok = false;
    const uint port = parser.value(QStringLiteral("port")).toUInt(&ok);
    if (!ok || port > 65535) {
        std::fprintf(stderr, "invalid port: %s\n", qPrintable(parser.value(QStringLiteral("port"))));
        return 2;
    }
    const SampleData data(parser.value(QStringLiteral("data")), parser.value(QStringLiteral("uploads")),
                          parser.isSet(QStringLiteral("fixed-sessions")) ? SampleContext::Sessions::Fixed
                                                                         : SampleContext::Sessions::Issued);
    if (!data.isValid()) {
        std::fprintf(stderr, "no data folder: %s\n", qPrintable(parser.value(QStringLiteral("data"))));
        return 2;
    }
    // Uploaded files go to disk as they arrive, next to where they are kept.
    limits.spoolFolder = data.incomingFolder();
    if (limits.spoolFolder.isEmpty()) {
        std::fprintf(stderr, "no folder for uploads\n");
        return 1;
    }

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0) {
        std::perror("socketpair");
        return 1;
    }
    QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    LongTextProbe probe(
        {parser.value(QStringLiteral("probe-log")), parser.value(QStringLiteral("probe-bound")).toLongLong(),
         parser.isSet(QStringLiteral("probe-record")), parser.value(QStringLiteral("probe-lengthen"))});
    if (!probe.errorString().isEmpty()) {
        std::fprintf(stderr, "probe: %s\n", qPrintable(probe.errorString()));
        return 2;
    }

    FixtureServer server(QStringLiteral("127.0.0.1"), quint16(port), limits);
    if (!server.isListening()) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    // A long run must not keep every request in memory.
    server.setRecording(false);
    server.setResponder([&data, &probe](const FixtureRequest& request) -> std::optional<FixtureReply> {
        const bool addressed = isAddressedToThisMachine(request);
        if (addressed)
            probe.received(request);
        const FixtureReply reply = addressed ? probe.replied(request, data.reply(request))
                                             : FixtureReply::text("Misdirected request\n", 421);
        // Method, path and status only: bodies and queries may carry passwords and sessions.
        printLine(QStringLiteral("%1 /%2 %3").arg(request.method, request.path).arg(reply.status));
        return reply;
    });
    printLine(QStringLiteral("Sample server on %1 with data %2").arg(server.baseUrl(), data.directory()));

    const int rc = app.exec();
    printLine(QStringLiteral("Sample server stopped"));
    return rc;
}
