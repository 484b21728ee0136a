// Nine 4000 × 3000 photos from the album to their nine upload bodies: picked through the album (test source),
// shown on a form's photo grid and encoded as JPEG at quality 0.7 on the photo workers, against a bare
// program (photos_baseline) that does the same work as a plain Qt program would, on Qt's default thread pool
// (one thread per core): first the nine thumbnails the grid shows, then the nine bodies. A camera's mix:
// every third photo is stored as the sensor took it with an EXIF orientation that turns it upright (a quarter
// turn either way, a half turn), and both sides turn it, the bare program through QImageReader's
// auto-transform. Each side runs as a process of its own (this program again with --ours, and the bare
// program), so that neither finds the other's memory, threads or allocator state; each does one photo first,
// unmeasured (the image plugin, its threads), then the nine, and reports its own figures. The two take turns,
// each first every other round; the ratio is the median of the pairwise ratios (goal: at most 1.1). Also: the
// longest stall of the main thread while ours runs (goal: at most 50 ms), and the peak memory of each above
// its start, in decoded photos (4000 × 3000 × 4 bytes each; goal: ours at most the bare program's, which
// holds a decoded photo on each of its threads), with the threads each side used.
//
// Options: --rounds N (15).
#include "Common/net/JpegDataList.h"
#include "Common/views/PhotoGrid.h"
#include "bench/BenchProbes.h"
#include "bench/BenchStats.h"
#include "platform/Photo.h"
#include "platform/PhotoPicker.h"
#include "platform/PhotoPickerTestSource.h"
#include "platform/WorkerPool.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {
using BenchStats::median;
constexpr int kPhotos = 9;
constexpr int kRounds = 15;
constexpr QSize kPhotoSize(4000, 3000);
constexpr double kDecodedMiB = 4000.0 * 3000.0 * 4.0 / (1024.0 * 1024.0);
constexpr int kSideTimeoutMs = 300000;
// The EXIF orientation of each photo: a third of them turned, as a camera held on its side or upside down.
constexpr int kOrientations[kPhotos] = {1, 1, 6, 1, 1, 8, 1, 1, 3};

// ---- The app's side: a process of its own -------------------------------------------------------------

// Picks `files` through the album onto a form's grid and makes their bodies; the number of bodies made.
int pickAndEncode(PhotoPickerTestSource& source, const QStringList& files, BenchProbes::StallProbe* stalls)
{
    source.setAlbumSelection(files);
    QEventLoop loop;
    PhotoGrid grid(PhotoGrid::Config::requestForm(), 320);
    int bodies = 0;
    if (stalls)
        stalls->start();
    PhotoPicker::pickFromAlbum(int(files.size()), &grid, [&](const PhotoPicker::Result& result) {
        grid.addPhotos(result.photos);
        JpegDataList(grid.photos())
            .makeBodies(0.7, &grid, [&](const QList<QByteArray>& made, Photo::Problem) {
                bodies = int(std::count_if(made.begin(), made.end(),
                                           [](const QByteArray& b) { return !b.isEmpty(); }));
                loop.quit();
            });
    });
    loop.exec();
    return bodies;
}

int runOurs(const QStringList& files)
{
    PhotoPickerTestSource source;
    if (pickAndEncode(source, files.mid(0, 1), nullptr) != 1)
        return 1;
    const long startKb = BenchProbes::startPeak();
    BenchProbes::StallProbe stalls;
    QElapsedTimer timer;
    timer.start();
    const int bodies = pickAndEncode(source, files, &stalls);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    const double stallMs = stalls.stop();
    const double peakMiB = BenchProbes::peakAboveMiB(startKb);
    if (bodies != files.size()) {
        std::fprintf(stderr, "only %d of %d bodies were made\n", bodies, int(files.size()));
        return 1;
    }
    std::printf("done ms=%.1f stall-ms=%.1f busy-ms=%.1f peak-mib=%.2f threads=%d nice=%d\n", ms, stallMs,
                stalls.longestCpuMs(), peakMiB, Photo::workerPool()->maxThreadCount(),
                WorkerPool::workerNice());
    return 0;
}

// ---- The benchmark ---------------------------------------------------------------------------------------

struct Sample
{
    double ms = 0;
    double stallMs = 0;
    double busyMs = 0;
    double peakPhotos = 0;
    int threads = 0;
    int nice = 0;
};

// One run of a side's process and what it reported; nothing when it failed.
std::optional<Sample> runSide(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForFinished(kSideTimeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        process.kill();
        process.waitForFinished();
        std::fprintf(stderr, "%s did not finish its work\n", qPrintable(QFileInfo(program).fileName()));
        return std::nullopt;
    }
    static const QRegularExpression done(
        QStringLiteral("done ms=([\\d.]+) stall-ms=([\\d.]+) busy-ms=([\\d.]+) peak-mib=(-?[\\d.]+) "
                       "threads=(\\d+) nice=(-?\\d+)"));
    const QRegularExpressionMatch match = done.match(QString::fromUtf8(process.readAllStandardOutput()));
    if (!match.hasMatch())
        return std::nullopt;
    return Sample{match.captured(1).toDouble(), match.captured(2).toDouble(),
                  match.captured(3).toDouble(), match.captured(4).toDouble() / kDecodedMiB,
                  match.captured(5).toInt(),    match.captured(6).toInt()};
}

int measureAll(int rounds)
{
    // The photos, written once for this run, as an album's camera files.
    QTemporaryDir album;
    QStringList files;
    for (int i = 0; i < kPhotos; ++i) {
        const QString path = QDir(album.path()).filePath(QStringLiteral("photo-%1.jpg").arg(i + 1));
        QFile file(path);
        if (!album.isValid() || !file.open(QIODevice::WriteOnly) ||
            file.write(PhotoPickerTestSource::jpegWithOrientation(BenchProbes::cameraScene(kPhotoSize, i),
                                                                  kOrientations[i])) <= 0) {
            std::fprintf(stderr, "could not write the photos\n");
            return 1;
        }
        files << path;
    }
    // The grid's square in device pixels.
    const int thumbnailSide = qRound(PhotoGrid::Config::requestForm().side * qApp->devicePixelRatio());
    const QString self = QCoreApplication::applicationFilePath();
    const QString baseline = QCoreApplication::applicationDirPath() + QStringLiteral("/photos_baseline");
    const auto runBare = [&] {
        return runSide(baseline, QStringList{QString::number(thumbnailSide)} + files);
    };
    const auto runOurs = [&] {
        return runSide(self, QStringList{QStringLiteral("--ours")} + files);
    };
    BenchProbes::printMachine("start");

    std::vector<double> baseMs, oursMs, ratios, stalls, cpuStalls, peaks, basePeaks, peakRatios;
    Sample lastBase, lastOurs;
    for (int round = 0; round < rounds; ++round) {
        std::optional<Sample> base, ours;
        if (round % 2 == 0) {
            base = runBare();
            ours = runOurs();
        } else {
            ours = runOurs();
            base = runBare();
        }
        if (!base || !ours)
            return 1;
        lastBase = *base;
        lastOurs = *ours;
        baseMs.push_back(base->ms);
        basePeaks.push_back(base->peakPhotos);
        oursMs.push_back(ours->ms);
        ratios.push_back(ours->ms / base->ms);
        stalls.push_back(ours->stallMs);
        cpuStalls.push_back(ours->busyMs);
        peaks.push_back(ours->peakPhotos);
        peakRatios.push_back(ours->peakPhotos / base->peakPhotos);
        std::printf("round %d (%s first): baseline %.0f ms, ours %.0f ms (ratio %.3f), longest main-thread "
                    "stall %.1f ms (busy %.1f ms of it), peak memory %.2f photos, %.1f MiB (baseline %.2f, "
                    "%.1f MiB)\n",
                    round + 1, round % 2 == 0 ? "baseline" : "ours", base->ms, ours->ms, ours->ms / base->ms,
                    ours->stallMs, ours->busyMs, ours->peakPhotos, ours->peakPhotos * kDecodedMiB,
                    base->peakPhotos, base->peakPhotos * kDecodedMiB);
        std::fflush(stdout);
    }
    BenchStats::printSamples("baseline", baseMs);
    BenchStats::printSamples("ours", oursMs);
    BenchStats::printSamples("stall", stalls);
    BenchProbes::printMachine("end");
    std::printf("photos: %d of %d turned by their EXIF orientation (6, 8, 3)\n",
                int(std::count_if(std::begin(kOrientations), std::end(kOrientations),
                                  [](int orientation) { return orientation != 1; })),
                kPhotos);
    std::printf("sides: each a process of its own per run (ours: this program with --ours; baseline: "
                "photos_baseline)\n");
    std::printf("threads: ours %d photo workers (nice %d), baseline %d (Qt's default pool, nice %d)\n",
                lastOurs.threads, lastOurs.nice, lastBase.threads, lastBase.nice);
    std::printf("baseline (thumbnails at %d px, then decode and save, on Qt's default pool) median %.0f ms\n",
                thumbnailSide, median(baseMs));
    std::printf("ours (album, grid, bodies on the photo workers) median %.0f ms\n", median(oursMs));
    std::printf("pairwise ratio: median %.3f, quartiles %.3f to %.3f, all %.3f to %.3f (goal <= 1.1)\n",
                median(ratios), BenchStats::quantile(ratios, 0.25), BenchStats::quantile(ratios, 0.75),
                *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
    std::printf("longest main-thread stall: median %.1f ms, max %.1f ms (goal <= 50); its longest busy "
                "stretch max %.1f ms of processor time\n",
                median(stalls), *std::max_element(stalls.begin(), stalls.end()),
                *std::max_element(cpuStalls.begin(), cpuStalls.end()));
    std::printf("peak memory above the start in decoded photos: ours median %.2f (%.1f MiB), max %.2f; "
                "baseline median %.2f (%.1f MiB), max %.2f; pairwise ours/baseline median %.3f, max %.3f "
                "(goal: ours <= baseline)\n",
                median(peaks), median(peaks) * kDecodedMiB, *std::max_element(peaks.begin(), peaks.end()),
                median(basePeaks), median(basePeaks) * kDecodedMiB,
                *std::max_element(basePeaks.begin(), basePeaks.end()), median(peakRatios),
                *std::max_element(peakRatios.begin(), peakRatios.end()));
    std::printf("ratio %.3f\n", median(ratios));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The app's side: --ours <photo file>...
    if (argc >= 3 && qstrcmp(argv[1], "--ours") == 0) {
        QApplication app(argc, argv);
        return runOurs(QCoreApplication::arguments().mid(2));
    }
    // The benchmark itself shows nothing: the photos are painted into images.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int rounds = kRounds;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--rounds"))
            rounds = std::max(1, args.at(i + 1).toInt());
    }
    return measureAll(rounds);
}
