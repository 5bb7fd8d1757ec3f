// graphics/images/image_png.cpp: the one shared PNG decoder (libpng) and its scaled load and size query.
#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "core/console.h"
#include "graphics/images/image_decode.h"
#include "graphics/texture_scale.h"

// Decodes PNG data held in memory to 8-bit blue, green, red, alpha pixels, either into a buffer
// the caller keeps or into one decoder held between calls. ReadSteps does the work for both: it
// checks the signature, creates the libpng structures, sets the transformations and reads the rows
// if asked. A libpng error jumps back into it and comes out as false. PNG_LoadScaled leaves its
// decoder in HeldDecoder, whose image it returns, until PNG_FreeDecoder or PNG_GetSize releases
// it. PNG_DecodeAlone works on a local decoder and does not touch the held one.
struct PngDecoder {
    bool failed = false;
    bool quiet = false;  // no word on the console: off the main thread
    // Borrowed: the bytes must stay valid while libpng reads, and no code here frees them.
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t position = 0;  // of the next byte the read callback hands libpng
    // The size in the file at first; PNG_LoadScaled lowers both values as it halves the image, so
    // they describe what image holds now.
    int32_t width = 0;
    int32_t height = 0;
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_infop endInfo = nullptr;
    uint8_t* image = nullptr;  // general allocator; 4 bytes per pixel after the transformations
    png_bytep* rows = nullptr;  // general allocator
};

namespace {

constexpr size_t kSignatureBytes = 8;

// While this is set, PNG_LoadScaled and PNG_GetSize answer from it and do not look at the data
// they are given.
PngDecoder* HeldDecoder = nullptr;

void ReadFromData(png_structp png, png_bytep out, size_t length) {
    auto* d = static_cast<PngDecoder*>(png_get_io_ptr(png));
    // Subtracting on the right avoids the overflow that position + length could have. The
    // difference cannot wrap, because ReadSteps starts position at 8 only after checking that size
    // is at least 8.
    if (length > d->size - d->position) png_error(png, "read past the end of the data");
    std::memcpy(out, d->data + d->position, length);
    d->position += length;
}

void DestroyStructs(PngDecoder* d) {
    // This frees the two info structures along with the read structure. Setting the pointers to
    // null lets the error path in ReadSteps and the later clean-up both call this; image and rows
    // are left to the owner.
    if (d->png) png_destroy_read_struct(&d->png, &d->info, &d->endInfo);
    d->png = nullptr;
    d->info = nullptr;
    d->endInfo = nullptr;
}

bool Fail(PngDecoder* d) {
    d->failed = true;
    if (!d->quiet) DebugConsole->Output("ReadPNG :: a PNG error occured\n");
    return false;
}

// Every image arrives as 8-bit blue, green, red, alpha. A tRNS chunk becomes alpha for palette images only.
void SetUpTransformations(PngDecoder* d) {
    png_structp png = d->png;
    png_infop info = d->info;
    // The type as stored in the file, so each choice below rests on the source form and not on
    // what earlier transformations make of it.
    const int colourType = png_get_color_type(png, info);
    bool paletteTransparency = false;
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_bytep alphas = nullptr;
        int count = 0;
        png_color_16p colour = nullptr;
        // With transparent entries, the palette expansion below already yields an alpha byte per
        // pixel. Adding a filler as well is therefore left to palettes without them.
        paletteTransparency = png_get_tRNS(png, info, &alphas, &count, &colour) != 0 && count > 0;
    }
    const bool grey = colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA;
    if (grey) {
        if (png_get_bit_depth(png, info) < 8) png_set_expand_gray_1_2_4_to_8(png);
        png_set_gray_to_rgb(png);
    }
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_RGB ||
        (colourType == PNG_COLOR_TYPE_PALETTE && !paletteTransparency)) {
        // An opaque 0xFF goes after the colour bytes, turning three bytes per pixel into four.
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, type = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &type, nullptr, nullptr, nullptr);
    // The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass the test.
    // The check also comes before any pixel memory is requested.
    if (int64_t(width) * height > kImageMaxPixels) png_error(png, "image too large");
    d->width = int32_t(width);
    d->height = int32_t(height);
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    // Grey types are left out, since their three colour bytes are equal and swapping red with blue
    // would change nothing.
    if (colourType == PNG_COLOR_TYPE_RGB || colourType == PNG_COLOR_TYPE_PALETTE ||
        colourType == PNG_COLOR_TYPE_RGB_ALPHA) {
        png_set_bgr(png);
    }
    if (bitDepth == 16) png_set_strip_16(png);
    // Needed before png_read_update_info, so that png_read_image merges the passes of an
    // interlaced file into whole rows.
    png_set_interlace_handling(png);
}

// ReadPNG and ReadPNG_Header: the same steps, the pixels read only when asked. libpng errors return to
// the setjmp here, so nothing in this frame may need a destructor.
bool ReadSteps(PngDecoder* d, bool readPixels) {
    if (d->size < kSignatureBytes || png_sig_cmp(d->data, 0, kSignatureBytes) != 0) {
        if (!d->quiet) DebugConsole->Output("Not a PNG\n");
        return Fail(d);
    }
    // The installed library's own version: libpng refuses a request for any other.
    d->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (d->png) d->info = png_create_info_struct(d->png);
    if (d->info) d->endInfo = png_create_info_struct(d->png);
    if (!d->endInfo) {
        // libpng's error jump is not set up yet, so this failure is handled by hand.
        // DestroyStructs copes with whichever of the structures were made.
        DestroyStructs(d);
        return Fail(d);
    }
    if (setjmp(png_jmpbuf(d->png))) {
        DestroyStructs(d);
        return Fail(d);
    }
    // The signature was checked directly in the data, so reading starts after it;
    // png_set_sig_bytes must name the same count or libpng would look for those bytes again.
    d->position = kSignatureBytes;
    png_set_read_fn(d->png, d, ReadFromData);
    png_set_sig_bytes(d->png, int(kSignatureBytes));
    png_read_info(d->png, d->info);
    SetUpTransformations(d);
    png_read_update_info(d->png, d->info);
    // The callers read width x 4 bytes per row: anything else is not the form they take.
    if (png_get_rowbytes(d->png, d->info) != size_t(d->width) * 4) png_error(d->png, "unexpected row size");
    // The libpng structures stay alive after success, with or without pixels, and the decoder's
    // owner destroys them.
    if (!readPixels) return true;

    const size_t rowBytes = size_t(d->width) * 4;
    // Both blocks are stored in the decoder and not in locals, so after an error jump the caller
    // can still find and free them.
    if (!d->image) d->image = static_cast<uint8_t*>(std::malloc(rowBytes * size_t(d->height) + 1));
    d->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * (size_t(d->height) + 1)));
    if (!d->image || !d->rows) png_error(d->png, "out of memory");
    for (int32_t i = 0; i < d->height; ++i) d->rows[i] = d->image + size_t(i) * rowBytes;
    png_read_image(d->png, d->rows);
    return true;
}

PngDecoder* MakeDecoder(const uint8_t* data, size_t size) {
    auto* d = new PngDecoder();
    d->data = data;
    d->size = size;
    return d;
}

int32_t Divisor() { return TextureScaleDivisor > 1 ? TextureScaleDivisor : 1; }

}  // namespace

bool ReadPNG(PngDecoder* decoder) { return ReadSteps(decoder, true); }

bool ReadPNG_Header(PngDecoder* decoder) { return ReadSteps(decoder, false); }

// On success the caller owns the returned block and releases it with std::free. On failure the
// result is null and the two sizes are not written.
uint8_t* PNG_DecodeAlone(const uint8_t* data, size_t size, int32_t* widthOut, int32_t* heightOut) {
    PngDecoder d;
    d.quiet = true;
    d.data = data;
    d.size = size;
    const bool read = ReadPNG(&d);
    DestroyStructs(&d);
    std::free(d.rows);
    if (!read) {
        std::free(d.image);
        return nullptr;
    }
    *widthOut = d.width;
    *heightOut = d.height;
    return d.image;
}

void PNG_FreeDecoder() {
    PngDecoder* d = HeldDecoder;
    if (!d) return;
    DestroyStructs(d);
    std::free(d->image);
    std::free(d->rows);
    delete d;
    HeldDecoder = nullptr;
}

uint32_t* PNG_LoadScaled(const uint8_t* data, size_t size, int32_t* widthOut, int32_t* heightOut, bool useScale) {
    if (!HeldDecoder) {
        HeldDecoder = MakeDecoder(data, size);
        if (!ReadPNG(HeldDecoder)) {
            PNG_FreeDecoder();
            *widthOut = -1;
            *heightOut = -1;
            return nullptr;
        }
        if (useScale) {
            PngDecoder* d = HeldDecoder;
            auto* pixels = reinterpret_cast<uint32_t*>(d->image);
            // One halving per factor of two: with divisor 4, a 100 x 50 image becomes 50 x 25 and
            // then 25 x 12. It stops early once a side is below 2, as another halving would leave
            // no pixels. Source and destination are the same buffer, so the block keeps its first
            // size.
            for (int32_t divisor = TextureScaleDivisor; divisor > 1; divisor >>= 1) {
                if (d->width < 2 || d->height < 2) break;
                Image_HalveBox2x2(d->width / 2, d->height / 2, pixels, d->width, d->height, pixels);
                d->width /= 2;
                d->height /= 2;
            }
        }
    }
    *widthOut = HeldDecoder->width;
    *heightOut = HeldDecoder->height;
    // The pixels still belong to HeldDecoder and must not be freed by the caller; they last until
    // the decoder is released.
    return reinterpret_cast<uint32_t*>(HeldDecoder->image);
}

bool PNG_GetSize(const uint8_t* data, size_t size, int32_t* widthOut, int32_t* heightOut, bool useScale) {
    if (!HeldDecoder) {
        HeldDecoder = MakeDecoder(data, size);
        if (!ReadPNG_Header(HeldDecoder)) {
            PNG_FreeDecoder();
            *widthOut = -1;
            *heightOut = -1;
            return false;
        }
    }
    const int32_t divisor = useScale ? Divisor() : 1;
    *widthOut = HeldDecoder->width / divisor;
    *heightOut = HeldDecoder->height / divisor;
    // Releases whatever decoder is held, including one left by PNG_LoadScaled, whose pixel pointer
    // ends here too.
    PNG_FreeDecoder();
    return true;
}
