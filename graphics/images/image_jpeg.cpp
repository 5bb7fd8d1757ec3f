// graphics/images/image_jpeg.cpp: JPEG file data to 32-bit pixels through libjpeg, failing instead of exiting.
#include <cstdio>  // jpeglib.h needs FILE and size_t first

#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>

#include "core/memory_manager.h"
#include "graphics/images/image_decode.h"

namespace {

// libjpeg's standard error manager ends the process; this one says why once and returns to the decoder.
struct JpegErrorManager {
    jpeg_error_mgr standard;
    jmp_buf returnPoint;
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
    (*cinfo->err->output_message)(cinfo);
    longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->returnPoint, 1);
}

void SourceStart(j_decompress_ptr) {}

// All the data was handed over at the start: asking for more means the file is truncated.
boolean SourceFill(j_decompress_ptr cinfo) {
    ERREXIT(cinfo, JERR_INPUT_EOF);
    return FALSE;
}

void SourceSkip(j_decompress_ptr cinfo, long count) {
    jpeg_source_mgr* src = cinfo->src;
    if (count <= 0) return;
    const size_t skip = size_t(count) < src->bytes_in_buffer ? size_t(count) : src->bytes_in_buffer;
    src->next_input_byte += skip;
    src->bytes_in_buffer -= skip;
}

void SourceTerm(j_decompress_ptr) {}

uint32_t ToPixel(const JSAMPLE* c, int components) {
    switch (components) {
        case 1: return 0xFF000000u + c[0] * 0x010101u;
        case 3: return 0xFF000000u | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
        case 4: return uint32_t(c[3]) << 24 | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
        default: return 0;
    }
}

}  // namespace

uint32_t* JPEG_Decode(const uint8_t* data, size_t size, int32_t* widthOut, int32_t* heightOut) {
    // libjpeg errors return to the setjmp below: nothing in this frame may need a destructor, and what
    // the error path frees is volatile.
    jpeg_decompress_struct cinfo;
    JpegErrorManager errors;
    uint32_t* volatile result = nullptr;
    cinfo.err = jpeg_std_error(&errors.standard);
    errors.standard.error_exit = ErrorExit;
    if (setjmp(errors.returnPoint)) {
        jpeg_destroy_decompress(&cinfo);
        if (result) MemoryManager_Free(result);
        return nullptr;
    }
    jpeg_create_decompress(&cinfo);

    jpeg_source_mgr source;
    source.init_source = SourceStart;
    source.fill_input_buffer = SourceFill;
    source.skip_input_data = SourceSkip;
    source.resync_to_restart = jpeg_resync_to_restart;
    source.term_source = SourceTerm;
    source.next_input_byte = data;
    source.bytes_in_buffer = size;
    cinfo.src = &source;

    int header;
    while ((header = jpeg_read_header(&cinfo, FALSE)) == JPEG_HEADER_TABLES_ONLY) {
    }
    if (header == JPEG_SUSPENDED || int64_t(cinfo.image_width) * cinfo.image_height > kImageMaxPixels) {
        jpeg_destroy_decompress(&cinfo);
        return nullptr;
    }

    jpeg_start_decompress(&cinfo);
    const int32_t width = int32_t(cinfo.output_width);
    const int32_t height = int32_t(cinfo.output_height);
    const int components = cinfo.output_components;
    // The row buffer lives in libjpeg's image pool, which destroying the decompressor frees.
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                JDIMENSION(width * components), 1);
    while (cinfo.output_scanline < cinfo.output_height) {
        const size_t y = cinfo.output_scanline;
        if (jpeg_read_scanlines(&cinfo, row, 1) != 1) ERREXIT(&cinfo, JERR_INPUT_EOF);
        // Made once the first row decodes: a broken file that only claims a large size costs nothing.
        if (!result) {
            result = static_cast<uint32_t*>(
                MemoryManager_Alloc(size_t(width) * size_t(height) * 4, "JPEG_Main", __LINE__, true));
        }
        uint32_t* out = result + y * size_t(width);
        const JSAMPLE* in = row[0];
        for (int32_t x = 0; x < width; ++x, in += components) out[x] = ToPixel(in, components);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    *widthOut = width;
    *heightOut = height;
    return result;
}
