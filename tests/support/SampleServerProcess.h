#pragma once

#include <QProcess>
#include <QString>

// The sample server as `./run demo` runs it (build/sample-server/kestrune-sample-server with the data folder
// of the source tree, or another one), on a free port of 127.0.0.1, for the end-to-end tests of the app's
// roads and the server's own tests. It keeps its state until stopped, like the demo's.
class SampleServerProcess
{
public:
    SampleServerProcess() = default;
    ~SampleServerProcess();
    SampleServerProcess(const SampleServerProcess&) = delete;
    SampleServerProcess& operator=(const SampleServerProcess&) = delete;

    // Starts it on `dataFolder` (empty: the source tree's) with any further `arguments` (its limits), then
    // those of the environment variable kArgumentsVariable (one a line), and waits for its address; false
    // (with the reason in errorString()) when it cannot start.
    bool start(const QStringList& arguments = {}, const QString& dataFolder = {});
    void stop();
    // The data folder of the source tree, which start() uses when given none.
    static QString sourceDataFolder();
    static constexpr const char* kArgumentsVariable = "KESTRUNE_SAMPLE_SERVER_ARGS";
    // "http://127.0.0.1:<port>/", the value of the build settings that point the app at it.
    QString baseUrl() const { return m_baseUrl; }
    quint16 port() const { return m_port; }
    QString errorString() const { return m_error; }
    // The process, for its log (what it writes after the address line), its id and how it ended.
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
    QString m_baseUrl;
    quint16 m_port = 0;
    QString m_error;
};
