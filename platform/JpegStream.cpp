#include "platform/JpegStream.h"

#include "platform/JpegData.h"

#include <QIODevice>
#include <QtGlobal>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

namespace {
constexpr qint64 kChunkBytes = 64 * 1024;
constexpr qsizetype kFirstBodyBytes = 64 * 1024;
// Rows decoded before they are handed on: few enough to stay small, enough to save calls.
constexpr int kBandRows = 16;
// Rows of a turned picture made at a time: a quarter turn reads that many pixels side by side from each
// stored row, a few cache lines rather than part of one.
constexpr int kTurnRows = 64;

// libjpeg ends on an error through error_exit, which must not return: back to the setjmp in transcode().
struct ErrorManager
{
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

void jumpBack(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// A broken photo is the user's file, not a fault to report on stderr.
void stayQuiet(j_common_ptr) {}

// Past the end of the data (or a read error): an end marker, as libjpeg's own sources do, so what is missing
// decodes grey; the digest check after decides whether the file is the one picked.
boolean endOfInput(j_decompress_ptr cinfo)
{
    static const JOCTET end[] = {0xFF, JPEG_EOI};
    WARNMS(cinfo, JWRN_JPEG_EOF);
    cinfo->src->next_input_byte = end;
    cinfo->src->bytes_in_buffer = sizeof end;
    return TRUE;
}

// The input: the device read in chunks into a buffer owned by the caller.
struct Source
{
    jpeg_source_mgr pub;
    QIODevice* device;
    JOCTET* buffer;
};

void initSource(j_decompress_ptr) {}

boolean fillInput(j_decompress_ptr cinfo)
{
    auto* source = reinterpret_cast<Source*>(cinfo->src);
    const qint64 count = source->device->read(reinterpret_cast<char*>(source->buffer), kChunkBytes);
    if (count <= 0)
        return endOfInput(cinfo);
    source->pub.next_input_byte = source->buffer;
    source->pub.bytes_in_buffer = size_t(count);
    return TRUE;
}

// The header's input: the device peeked at, more each time, so that it is left as it was for its reader.
struct PeekSource
{
    jpeg_source_mgr pub;
    QIODevice* device;
    QByteArray* seen; // everything peeked so far
};

boolean peekInput(j_decompress_ptr cinfo)
{
    auto* source = reinterpret_cast<PeekSource*>(cinfo->src);
    const qsizetype had = source->seen->size();
    *source->seen = source->device->peek(qMax(kChunkBytes, 2 * qint64(had)));
    if (source->seen->size() <= had)
        return endOfInput(cinfo);
    source->pub.next_input_byte = reinterpret_cast<const JOCTET*>(source->seen->constData()) + had;
    source->pub.bytes_in_buffer = size_t(source->seen->size() - had);
    return TRUE;
}

void skipInput(j_decompress_ptr cinfo, long count)
{
    jpeg_source_mgr* source = cinfo->src;
    while (count > long(source->bytes_in_buffer)) {
        count -= long(source->bytes_in_buffer);
        source->fill_input_buffer(cinfo);
    }
    if (count > 0) {
        source->next_input_byte += count;
        source->bytes_in_buffer -= size_t(count);
    }
}

void termSource(j_decompress_ptr) {}

void setSource(jpeg_source_mgr* source, boolean (*fill)(j_decompress_ptr))
{
    source->init_source = initSource;
    source->fill_input_buffer = fill;
    source->skip_input_data = skipInput;
    source->resync_to_restart = jpeg_resync_to_restart;
    source->term_source = termSource;
    source->bytes_in_buffer = 0;
    source->next_input_byte = nullptr;
}

// What the decoder of a header just read keeps of the whole picture (see JpegStream::coefficientBytes): the
// blocks of each component as the library lays them out, whole sampling units of 64 coefficients of 2 bytes.
qint64 coefficientBytesOf(j_decompress_ptr cinfo)
{
    if (!jpeg_has_multiple_scans(cinfo))
        return 0;
    int widest = 1;
    int tallest = 1;
    for (int c = 0; c < cinfo->num_components; ++c) {
        widest = qMax(widest, cinfo->comp_info[c].h_samp_factor);
        tallest = qMax(tallest, cinfo->comp_info[c].v_samp_factor);
    }
    const auto blocks = [](qint64 pixels, qint64 factor, qint64 largest) {
        const qint64 count = (pixels * factor + largest * DCTSIZE - 1) / (largest * DCTSIZE);
        return (count + factor - 1) / factor * factor;
    };
    qint64 bytes = 0;
    for (int c = 0; c < cinfo->num_components; ++c) {
        const jpeg_component_info& component = cinfo->comp_info[c];
        bytes += blocks(cinfo->image_width, component.h_samp_factor, widest) *
                 blocks(cinfo->image_height, component.v_samp_factor, tallest) * qint64(sizeof(JBLOCK));
    }
    return bytes;
}

// The output: a byte array grown twofold whenever it is full, cut to what was written at the end.
struct Destination
{
    jpeg_destination_mgr pub;
    QByteArray* body;
};

void initDestination(j_compress_ptr cinfo)
{
    auto* destination = reinterpret_cast<Destination*>(cinfo->dest);
    destination->body->resize(kFirstBodyBytes);
    destination->pub.next_output_byte = reinterpret_cast<JOCTET*>(destination->body->data());
    destination->pub.free_in_buffer = size_t(destination->body->size());
}

boolean emptyOutput(j_compress_ptr cinfo)
{
    auto* destination = reinterpret_cast<Destination*>(cinfo->dest);
    const qsizetype full = destination->body->size();
    destination->body->resize(2 * full);
    destination->pub.next_output_byte = reinterpret_cast<JOCTET*>(destination->body->data()) + full;
    destination->pub.free_in_buffer = size_t(destination->body->size() - full);
    return TRUE;
}

void termDestination(j_compress_ptr cinfo)
{
    auto* destination = reinterpret_cast<Destination*>(cinfo->dest);
    destination->body->resize(destination->body->size() - qsizetype(destination->pub.free_in_buffer));
}

// Where pixel (u, v) of a turned picture lies in the stored one: x = x0 + u·xu + v·xv, y = y0 + u·yu + v·yv.
// As Qt's reader turns a picture: mirrored and flipped first, then turned a quarter clockwise.
struct Turn
{
    int x0, xu, xv;
    int y0, yu, yv;
};

Turn turnOf(QImageIOHandler::Transformations transformation, int storedWidth, int storedHeight)
{
    const bool mirror = transformation.testFlag(QImageIOHandler::TransformationMirror);
    const bool flip = transformation.testFlag(QImageIOHandler::TransformationFlip);
    const int right = storedWidth - 1;
    const int bottom = storedHeight - 1;
    if (transformation.testFlag(QImageIOHandler::TransformationRotate90))
        return {mirror ? right : 0, 0, mirror ? -1 : 1, flip ? 0 : bottom, flip ? 1 : -1, 0};
    return {mirror ? right : 0, mirror ? -1 : 1, 0, flip ? bottom : 0, 0, flip ? -1 : 1};
}

// Rows v0 to v0 + count of the picture `whole` turned by `turn`, `width` pixels of C samples each, into
// `out`.
template <int C>
void turnRows(JSAMPARRAY whole, const Turn& turn, int width, int v0, int count, JSAMPARRAY out)
{
    if (turn.xv == 0) {
        // Rows stay rows, mirrored or not.
        for (int k = 0; k < count; ++k) {
            const JSAMPLE* from = whole[turn.y0 + (v0 + k) * turn.yv] + turn.x0 * C;
            JSAMPLE* to = out[k];
            if (turn.xu == 1) {
                std::memcpy(to, from, size_t(width) * C);
                continue;
            }
            for (int u = 0; u < width; ++u)
                std::memcpy(to + u * C, from - u * C, C);
        }
        return;
    }
    // A quarter turn: each row made is a column of the stored picture, and the band's pixels lie side by side
    // in each stored row, which is read once for the band.
    for (int u = 0; u < width; ++u) {
        const JSAMPLE* row = whole[turn.y0 + u * turn.yu];
        for (int k = 0; k < count; ++k)
            std::memcpy(out[k] + u * C, row + (turn.x0 + (v0 + k) * turn.xv) * C, C);
    }
}

// Everything the libjpeg part touches, kept outside its function: after a longjmp only what lives in memory
// is still known.
struct Job
{
    // In
    int storedWidth;
    int storedHeight;
    QImageIOHandler::Transformations transformation;
    int divisor;
    int left, top, width, height; // of the turned picture
    int quality;
    // State
    ErrorManager error;
    Source source;
    Destination destination;
    jpeg_decompress_struct in;
    jpeg_compress_struct out;
    bool outCreated;
    bool started; // past the header: an error now is the data's
    JOCTET* profile;
    unsigned int profileBytes;
};

// Frees what libjpeg holds (both sides) and gives `result`.
JpegStream::Result endWith(Job* job, JpegStream::Result result)
{
    if (job->outCreated)
        jpeg_destroy_compress(&job->out);
    jpeg_destroy_decompress(&job->in);
    return result;
}

// Reads `count` rows into `rows`; false when the data gives none.
bool readRows(Job* job, JSAMPARRAY rows, int count)
{
    int got = 0;
    while (got < count) {
        const JDIMENSION read = jpeg_read_scanlines(&job->in, rows + got, JDIMENSION(count - got));
        if (read == 0)
            return false;
        got += int(read);
    }
    return true;
}

// Plain C from here: nothing with a destructor may be skipped by the longjmp.
JpegStream::Result transcode(Job* job)
{
    job->in.err = jpeg_std_error(&job->error.pub);
    job->error.pub.error_exit = jumpBack;
    job->error.pub.output_message = stayQuiet;
    if (setjmp(job->error.jump))
        return endWith(job, job->started ? JpegStream::Result::Failed : JpegStream::Result::NotTaken);
    jpeg_create_decompress(&job->in);
    job->in.src = &job->source.pub;
    setSource(&job->source.pub, fillInput);
    // The colour profile travels in APP2 markers.
    jpeg_save_markers(&job->in, JPEG_APP0 + 2, 0xFFFF);
    if (jpeg_read_header(&job->in, TRUE) != JPEG_HEADER_OK)
        return endWith(job, JpegStream::Result::NotTaken);
    const bool grey = job->in.num_components == 1 && job->in.jpeg_color_space == JCS_GRAYSCALE;
    const bool colour = job->in.num_components == 3 &&
                        (job->in.jpeg_color_space == JCS_YCbCr || job->in.jpeg_color_space == JCS_RGB);
    if (!grey && !colour)
        return endWith(job, JpegStream::Result::NotTaken);
    job->started = true;
    // Another picture than the one picked: the caller's digest check says so.
    if (int(job->in.image_width) != job->storedWidth || int(job->in.image_height) != job->storedHeight ||
        coefficientBytesOf(&job->in) > JpegStream::kCoefficientBudget)
        return endWith(job, JpegStream::Result::Failed);
    job->in.scale_num = 1;
    job->in.scale_denom = unsigned(job->divisor);
    job->in.out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&job->in);
    const int decodedWidth = int(job->in.output_width);
    const int decodedHeight = int(job->in.output_height);
    const bool quarter = job->transformation.testFlag(QImageIOHandler::TransformationRotate90);
    if ((quarter ? decodedHeight : decodedWidth) < job->left + job->width ||
        (quarter ? decodedWidth : decodedHeight) < job->top + job->height)
        return endWith(job, JpegStream::Result::Failed);
    // The part in the stored picture: its corners taken back through the turn.
    const Turn whole = turnOf(job->transformation, decodedWidth, decodedHeight);
    const int right = job->left + job->width - 1;
    const int bottom = job->top + job->height - 1;
    const int x1 = whole.x0 + job->left * whole.xu + job->top * whole.xv;
    const int y1 = whole.y0 + job->left * whole.yu + job->top * whole.yv;
    const int x2 = whole.x0 + right * whole.xu + bottom * whole.xv;
    const int y2 = whole.y0 + right * whole.yu + bottom * whole.yv;
    const int storedLeft = qMin(x1, x2);
    const int storedTop = qMin(y1, y2);
    const int storedWidth = qAbs(x2 - x1) + 1;
    const int storedHeight = qAbs(y2 - y1) + 1;
    if (jpeg_read_icc_profile(&job->in, &job->profile, &job->profileBytes) == FALSE)
        job->profile = nullptr;

    job->out.err = &job->error.pub;
    jpeg_create_compress(&job->out);
    job->outCreated = true;
    job->out.dest = &job->destination.pub;
    job->destination.pub.init_destination = initDestination;
    job->destination.pub.empty_output_buffer = emptyOutput;
    job->destination.pub.term_destination = termDestination;
    job->out.image_width = JDIMENSION(job->width);
    job->out.image_height = JDIMENSION(job->height);
    job->out.input_components = grey ? 1 : 3;
    job->out.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&job->out);
    if (job->in.saw_JFIF_marker) {
        job->out.density_unit = job->in.density_unit;
        job->out.X_density = job->in.X_density;
        job->out.Y_density = job->in.Y_density;
    }
    jpeg_set_quality(&job->out, job->quality, TRUE);
    jpeg_start_compress(&job->out, TRUE);
    if (job->profile)
        jpeg_write_icc_profile(&job->out, job->profile, job->profileBytes);

    // Every buffer comes from the decoder's own pool: it goes with the decoder, also after a longjmp.
    const auto pool = reinterpret_cast<j_common_ptr>(&job->in);
    const int components = grey ? 1 : 3;
    JSAMPARRAY band = (*job->in.mem->alloc_sarray)(pool, JPOOL_IMAGE,
                                                   job->in.output_width * JDIMENSION(components), kBandRows);
    while (int(job->in.output_scanline) < storedTop) {
        const JDIMENSION want = JDIMENSION(qMin(kBandRows, storedTop - int(job->in.output_scanline)));
        if (jpeg_read_scanlines(&job->in, band, want) == 0)
            return endWith(job, JpegStream::Result::Failed);
    }
    if (job->transformation == QImageIOHandler::TransformationNone) {
        JSAMPROW part[kBandRows];
        while (int(job->out.next_scanline) < job->height) {
            const int want = qMin(kBandRows, job->height - int(job->out.next_scanline));
            if (!readRows(job, band, want))
                return endWith(job, JpegStream::Result::Failed);
            for (int row = 0; row < want; ++row)
                part[row] = band[row] + storedLeft * components;
            jpeg_write_scanlines(&job->out, part, JDIMENSION(want));
        }
    } else {
        // The stored part is held whole, the turned rows made from it a band at a time.
        const JDIMENSION rowSamples = JDIMENSION(storedWidth * components);
        JSAMPARRAY stored =
            (*job->in.mem->alloc_sarray)(pool, JPOOL_IMAGE, rowSamples, JDIMENSION(storedHeight));
        const bool fullRows = storedWidth == decodedWidth;
        for (int row = 0; row < storedHeight;) {
            const int want = qMin(kBandRows, storedHeight - row);
            if (!readRows(job, fullRows ? stored + row : band, want))
                return endWith(job, JpegStream::Result::Failed);
            for (int k = 0; !fullRows && k < want; ++k)
                std::memcpy(stored[row + k], band[k] + storedLeft * components, rowSamples);
            row += want;
        }
        const Turn turn = turnOf(job->transformation, storedWidth, storedHeight);
        JSAMPARRAY turned =
            (*job->in.mem->alloc_sarray)(pool, JPOOL_IMAGE, JDIMENSION(job->width * components), kTurnRows);
        while (int(job->out.next_scanline) < job->height) {
            const int first = int(job->out.next_scanline);
            const int count = qMin(kTurnRows, job->height - first);
            if (grey)
                turnRows<1>(stored, turn, job->width, first, count, turned);
            else
                turnRows<3>(stored, turn, job->width, first, count, turned);
            jpeg_write_scanlines(&job->out, turned, JDIMENSION(count));
        }
    }
    jpeg_finish_compress(&job->out);
    // The rows below the part are not needed: the decoder stops here.
    return endWith(job, JpegStream::Result::Made);
}

// The header's part, as plain C as transcode().
struct HeaderJob
{
    ErrorManager error;
    PeekSource source;
    jpeg_decompress_struct in;
};

qint64 readCoefficientBytes(HeaderJob* job)
{
    job->in.err = jpeg_std_error(&job->error.pub);
    job->error.pub.error_exit = jumpBack;
    job->error.pub.output_message = stayQuiet;
    if (setjmp(job->error.jump)) {
        jpeg_destroy_decompress(&job->in);
        return -1;
    }
    jpeg_create_decompress(&job->in);
    job->in.src = &job->source.pub;
    setSource(&job->source.pub, peekInput);
    const qint64 bytes =
        jpeg_read_header(&job->in, TRUE) == JPEG_HEADER_OK ? coefficientBytesOf(&job->in) : -1;
    jpeg_destroy_decompress(&job->in);
    return bytes;
}
} // namespace

namespace JpegStream {

qint64 coefficientBytes(QIODevice* device)
{
    if (!device->peek(2).startsWith("\xff\xd8"))
        return -1;
    QByteArray seen;
    HeaderJob job{};
    job.source.device = device;
    job.source.seen = &seen;
    return readCoefficientBytes(&job);
}

Result recompress(QIODevice* device, const QSize& storedSize, QImageIOHandler::Transformations transformation,
                  int divisor, const QRect& part, double quality, QByteArray* body)
{
    body->clear();
    if (part.isEmpty() || part.left() < 0 || part.top() < 0 ||
        (divisor != 1 && divisor != 2 && divisor != 4 && divisor != 8))
        return Result::NotTaken;
    QByteArray chunk(kChunkBytes, Qt::Uninitialized);
    Job job{};
    job.storedWidth = storedSize.width();
    job.storedHeight = storedSize.height();
    job.transformation = transformation;
    job.divisor = divisor;
    job.left = part.left();
    job.top = part.top();
    job.width = part.width();
    job.height = part.height();
    job.quality = JpegData::percent(quality);
    job.source.device = device;
    job.source.buffer = reinterpret_cast<JOCTET*>(chunk.data());
    job.destination.body = body;
    const Result result = transcode(&job);
    std::free(job.profile);
    if (result != Result::Made) {
        body->clear();
        return result;
    }
    // A body waits for the others and for its request: it keeps only its bytes, not the room it grew into.
    body->squeeze();
    return result;
}

} // namespace JpegStream
