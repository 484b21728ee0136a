/*
 * Runs the built sample server as a child process on a port it picks, learns its address from the
 * first line it prints, and stops it with a terminate followed by a kill when needed. start() must
 * succeed before baseUrl() and port() hold values. stop() also runs from the destructor and
 * returns at once when the process is not running, so calling it twice is harmless.
 */
#include "tests/support/SampleServerProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QRegularExpression>

#include <csignal>
#include <sys/prctl.h>

namespace {
// One limit serves every wait here: the start, the address line as a whole, and each phase of
// stop().
constexpr int kWaitMs = TestWaits::kSlowLimitMs;
} // namespace

SampleServerProcess::~SampleServerProcess()
{
    stop();
}

QString SampleServerProcess::sourceDataFolder()
{
    return QStringLiteral(KESTRUNE_SOURCE_DIR "/sample-server/data");
}

bool SampleServerProcess::start(const QStringList& arguments, const QString& dataFolder)
{
    const QString program =
        QCoreApplication::applicationDirPath() + "/../sample-server/kestrune-sample-server";
    const QString data = dataFolder.isEmpty() ? sourceDataFolder() : dataFolder;
    if (!QFileInfo(program).isExecutable()) {
        m_error = QStringLiteral("no sample server at ") + program;
        return false;
    }
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // It goes with the test that started it, however that ends (a sweep stops road programs by killing them).
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // A test that runs other test programs gives their servers more arguments (its probe's).
    const QStringList more =
        qEnvironmentVariable(kArgumentsVariable).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Port 0 lets the server choose a free port; the caller's arguments follow the fixed ones and
    // the environment's come last.
    m_process.start(
        program, QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), data} +
                     arguments + more);
    if (!m_process.waitForStarted(kWaitMs)) {
        m_error = m_process.errorString();
        return false;
    }
    // Its first line names the address it listens on.
    const QDeadlineTimer deadline(kWaitMs);
    // Looping is needed because data can arrive without a full line; the shared deadline caps the
    // total wait, not each read.
    while (!m_process.canReadLine() && !deadline.hasExpired()) {
        if (!m_process.waitForReadyRead(int(deadline.remainingTime())))
            break;
    }
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("(http://127\\.0\\.0\\.1:(\\d+)/)"))
            .match(QString::fromUtf8(m_process.readLine()));
    if (!match.hasMatch()) {
        m_error = QStringLiteral("the sample server did not say where it listens");
        // The process did start, so it is stopped here to leave none running after a failed
        // start().
        stop();
        return false;
    }
    m_baseUrl = match.captured(1);
    m_port = quint16(match.captured(2).toUInt());
    return true;
}

void SampleServerProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(kWaitMs))
        m_process.kill();
    // Waiting again after a kill lets the process finish before stop() returns.
    m_process.waitForFinished(kWaitMs);
}
