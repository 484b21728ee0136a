// Nine 4000 × 3000 photos from the album to their nine upload bodies: picked through the album (test source),
// shown on a form's photo grid and encoded as JPEG at quality 0.7 on the photo workers, against a bare
// program that does the same work as a plain Qt program would, on Qt's default thread pool (one thread per
// core): first the nine thumbnails the grid shows (QImageReader decoding straight at the square's size in
// device pixels), then the nine bodies (QImageReader, then QImage::save(..., "JPG", 70)). The two run in
// turn in the same run, each first every other round; the ratio is the median of the pairwise ratios (goal:
// at most 1.1). Also: the longest stall of the main thread while ours runs (goal: at most 50 ms), and the
// peak memory of each above its start, in decoded photos (4000 × 3000 × 4 bytes each; goal: ours at most the
// bare program's, which holds a decoded photo on each of its threads), with the threads each side used.
#include "Common/net/JpegDataList.h"
#include "Common/views/PhotoGrid.h"
#include "bench/BenchProbes.h"
#include "bench/BenchStats.h"
#include "platform/Photo.h"
#include "platform/PhotoPicker.h"
#include "platform/PhotoPickerTestSource.h"
#include "platform/WorkerPool.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImageReader>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
using BenchStats::median;
constexpr int kPhotos = 9;
constexpr int kRounds = 15;
constexpr QSize kPhotoSize(4000, 3000);
constexpr double kDecodedBytes = 4000.0 * 3000.0 * 4.0;

struct Sample
{
    double ms = 0;
    double stallMs = 0;
    double stallCpuMs = 0; // the main thread's processor time in its longest stretch between two ticks
    double peakPhotos = 0;
};

Sample runBaseline(const QStringList& files, QThreadPool& pool, int thumbnailSide)
{
    const long startKb = BenchProbes::startPeak();
    QElapsedTimer timer;
    timer.start();
    // The thumbnails come first: they are shown as soon as the photos are picked, before any upload.
    QList<QImage> thumbnails(files.size());
    for (qsizetype i = 0; i < files.size(); ++i) {
        pool.start([&files, &thumbnails, i, thumbnailSide] {
            QImageReader reader(files.at(i));
            reader.setScaledSize(
                reader.size().scaled(thumbnailSide, thumbnailSide, Qt::KeepAspectRatioByExpanding));
            thumbnails[i] = reader.read();
        });
    }
    pool.waitForDone();
    QList<QByteArray> bodies(files.size());
    for (qsizetype i = 0; i < files.size(); ++i) {
        pool.start([&files, &bodies, i] {
            const QImage image = QImageReader(files.at(i)).read();
            QBuffer buffer(&bodies[i]);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "JPG", 70);
        });
    }
    pool.waitForDone();
    Sample sample;
    sample.ms = double(timer.nsecsElapsed()) / 1e6;
    sample.stallMs = 0;
    if (std::any_of(thumbnails.begin(), thumbnails.end(), [](const QImage& t) { return t.isNull(); }))
        std::fprintf(stderr, "the baseline could not decode a thumbnail\n");
    sample.peakPhotos = BenchProbes::peakAboveMiB(startKb) * 1024.0 * 1024.0 / kDecodedBytes;
    return sample;
}

Sample runOurs(PhotoPickerTestSource& source, const QStringList& files)
{
    source.setAlbumSelection(files);
    const long startKb = BenchProbes::startPeak();
    BenchProbes::StallProbe stalls;

    QEventLoop loop;
    PhotoGrid grid(PhotoGrid::Config::requestForm(), 320);
    int bodies = 0;
    QElapsedTimer timer;
    timer.start();
    stalls.start();
    PhotoPicker::pickFromAlbum(kPhotos, &grid, [&](const PhotoPicker::Result& result) {
        grid.addPhotos(result.photos);
        JpegDataList(grid.photos())
            .makeBodies(0.7, &grid, [&](const QList<QByteArray>& made, Photo::Problem) {
                bodies = int(std::count_if(made.begin(), made.end(),
                                           [](const QByteArray& b) { return !b.isEmpty(); }));
                loop.quit();
            });
    });
    loop.exec();
    Sample sample;
    sample.ms = double(timer.nsecsElapsed()) / 1e6;
    sample.stallMs = stalls.stop();
    sample.stallCpuMs = stalls.longestCpuMs();
    sample.peakPhotos = BenchProbes::peakAboveMiB(startKb) * 1024.0 * 1024.0 / kDecodedBytes;
    if (bodies != files.size())
        std::fprintf(stderr, "only %d of %d bodies were made\n", bodies, int(files.size()));
    return sample;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    PhotoPickerTestSource source;
    QStringList files;
    for (int i = 0; i < kPhotos; ++i)
        files << source.imageFile(BenchProbes::cameraScene(kPhotoSize, i));
    if (files.contains(QString())) {
        std::fprintf(stderr, "could not write the photos\n");
        return 1;
    }
    // The bare program's threads: Qt's default pool, one per core.
    QThreadPool& pool = *QThreadPool::globalInstance();
    // The grid's square in device pixels.
    const int thumbnailSide = qRound(PhotoGrid::Config::requestForm().side * qApp->devicePixelRatio());
    BenchProbes::printMachine("start");
    // Warm-up: image plugins, thread pools, caches.
    runBaseline(files.mid(0, 1), pool, thumbnailSide);
    runOurs(source, files.mid(0, 1));

    std::vector<double> baseMs, oursMs, ratios, stalls, cpuStalls, peaks, basePeaks, peakRatios;
    for (int round = 0; round < kRounds; ++round) {
        Sample base;
        Sample ours;
        if (round % 2 == 0) {
            base = runBaseline(files, pool, thumbnailSide);
            ours = runOurs(source, files);
        } else {
            ours = runOurs(source, files);
            base = runBaseline(files, pool, thumbnailSide);
        }
        baseMs.push_back(base.ms);
        basePeaks.push_back(base.peakPhotos);
        oursMs.push_back(ours.ms);
        ratios.push_back(ours.ms / base.ms);
        stalls.push_back(ours.stallMs);
        cpuStalls.push_back(ours.stallCpuMs);
        peaks.push_back(ours.peakPhotos);
        peakRatios.push_back(ours.peakPhotos / base.peakPhotos);
        std::printf("round %d (%s first): baseline %.0f ms, ours %.0f ms (ratio %.3f), longest main-thread "
                    "stall %.1f ms (busy %.1f ms of it), peak memory %.2f photos (baseline %.2f)\n",
                    round + 1, round % 2 == 0 ? "baseline" : "ours", base.ms, ours.ms, ours.ms / base.ms,
                    ours.stallMs, ours.stallCpuMs, ours.peakPhotos, base.peakPhotos);
        std::fflush(stdout);
    }
    BenchStats::printSamples("baseline", baseMs);
    BenchStats::printSamples("ours", oursMs);
    BenchStats::printSamples("stall", stalls);
    BenchProbes::printMachine("end");
    std::printf("threads: ours %d photo workers (nice %d), baseline %d (Qt's default pool, nice %d)\n",
                Photo::workerPool()->maxThreadCount(), WorkerPool::workerNice(), pool.maxThreadCount(),
                WorkerPool::currentThreadNice());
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
    std::printf("peak memory above the start in decoded photos: ours median %.2f, max %.2f; baseline median "
                "%.2f, max %.2f; pairwise ours/baseline median %.3f, max %.3f (goal: ours <= baseline)\n",
                median(peaks), *std::max_element(peaks.begin(), peaks.end()), median(basePeaks),
                *std::max_element(basePeaks.begin(), basePeaks.end()), median(peakRatios),
                *std::max_element(peakRatios.begin(), peakRatios.end()));
    std::printf("ratio %.3f\n", median(ratios));
    return 0;
}
