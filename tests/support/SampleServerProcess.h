#pragma once

#include <QProcess>
#include <QString>

// The sample server as `./run demo` runs it (build/sample-server/kestrune-sample-server with the data folder
// of the source tree), on a free port of 127.0.0.1, for the end-to-end tests of the app's roads. It keeps
// its state until stopped, like the demo's.
class SampleServerProcess
{
public:
    SampleServerProcess() = default;
    ~SampleServerProcess();
    SampleServerProcess(const SampleServerProcess&) = delete;
    SampleServerProcess& operator=(const SampleServerProcess&) = delete;

    // Starts it and waits for its address; false (with the reason in errorString()) when it cannot start.
    bool start();
    void stop();
    // "http://127.0.0.1:<port>/", the value of the build settings that point the app at it.
    QString baseUrl() const { return m_baseUrl; }
    QString errorString() const { return m_error; }

private:
    QProcess m_process;
    QString m_baseUrl;
    QString m_error;
};
