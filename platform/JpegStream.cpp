#include "platform/JpegStream.h"

#include "platform/JpegData.h"

#include <QIODevice>
#include <QtGlobal>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

namespace {
constexpr qint64 kChunkBytes = 64 * 1024;
constexpr qsizetype kFirstBodyBytes = 64 * 1024;
// Rows decoded before they are handed on: few enough to stay small, enough to save calls.
constexpr int kBandRows = 16;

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
    if (count <= 0) {
        // Past the end (or a read error): an end marker, as libjpeg's own sources do, so what is missing
        // decodes grey; the digest check after decides whether the file is the one picked.
        static const JOCTET end[] = {0xFF, JPEG_EOI};
        WARNMS(cinfo, JWRN_JPEG_EOF);
        source->pub.next_input_byte = end;
        source->pub.bytes_in_buffer = sizeof end;
        return TRUE;
    }
    source->pub.next_input_byte = source->buffer;
    source->pub.bytes_in_buffer = size_t(count);
    return TRUE;
}

void skipInput(j_decompress_ptr cinfo, long count)
{
    jpeg_source_mgr* source = cinfo->src;
    while (count > long(source->bytes_in_buffer)) {
        count -= long(source->bytes_in_buffer);
        fillInput(cinfo);
    }
    if (count > 0) {
        source->next_input_byte += count;
        source->bytes_in_buffer -= size_t(count);
    }
}

void termSource(j_decompress_ptr) {}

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

// Everything the libjpeg part touches, kept outside its function: after a longjmp only what lives in memory
// is still known.
struct Job
{
    // In
    int storedWidth;
    int storedHeight;
    int divisor;
    int left, top, width, height;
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
    job->source.pub.init_source = initSource;
    job->source.pub.fill_input_buffer = fillInput;
    job->source.pub.skip_input_data = skipInput;
    job->source.pub.resync_to_restart = jpeg_resync_to_restart;
    job->source.pub.term_source = termSource;
    job->source.pub.bytes_in_buffer = 0;
    job->source.pub.next_input_byte = nullptr;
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
    if (int(job->in.image_width) != job->storedWidth || int(job->in.image_height) != job->storedHeight)
        return endWith(job, JpegStream::Result::Failed);
    job->in.scale_num = 1;
    job->in.scale_denom = unsigned(job->divisor);
    job->in.out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&job->in);
    if (int(job->in.output_width) < job->left + job->width ||
        int(job->in.output_height) < job->top + job->height)
        return endWith(job, JpegStream::Result::Failed);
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

    // The band comes from the decoder's own pool: it goes with the decoder, also after a longjmp.
    const int components = grey ? 1 : 3;
    JSAMPARRAY band = (*job->in.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&job->in), JPOOL_IMAGE,
                                                   job->in.output_width * JDIMENSION(components), kBandRows);
    JSAMPROW part[kBandRows];
    while (int(job->in.output_scanline) < job->top) {
        const JDIMENSION want = JDIMENSION(qMin(kBandRows, job->top - int(job->in.output_scanline)));
        if (jpeg_read_scanlines(&job->in, band, want) == 0)
            return endWith(job, JpegStream::Result::Failed);
    }
    while (int(job->out.next_scanline) < job->height) {
        const JDIMENSION want = JDIMENSION(qMin(kBandRows, job->height - int(job->out.next_scanline)));
        JDIMENSION got = 0;
        while (got < want) {
            const JDIMENSION read = jpeg_read_scanlines(&job->in, band + got, want - got);
            if (read == 0)
                return endWith(job, JpegStream::Result::Failed);
            got += read;
        }
        for (JDIMENSION row = 0; row < got; ++row)
            part[row] = band[row] + job->left * components;
        jpeg_write_scanlines(&job->out, part, got);
    }
    jpeg_finish_compress(&job->out);
    // The rows below the part are not needed: the decoder stops here.
    return endWith(job, JpegStream::Result::Made);
}
} // namespace

namespace JpegStream {

Result recompress(QIODevice* device, const QSize& storedSize, int divisor, const QRect& part, double quality,
                  QByteArray* body)
{
    body->clear();
    if (part.isEmpty() || part.left() < 0 || part.top() < 0 ||
        (divisor != 1 && divisor != 2 && divisor != 4 && divisor != 8))
        return Result::NotTaken;
    QByteArray chunk(kChunkBytes, Qt::Uninitialized);
    Job job{};
    job.storedWidth = storedSize.width();
    job.storedHeight = storedSize.height();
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
