// graphics/images/image_gif.cpp: the first image of a GIF file (giflib) placed on its logical screen as 32-bit pixels.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/memory_manager.h"
#include "graphics/images/image_decode.h"

namespace {

struct GifSource {
    const uint8_t* data;
    size_t size;
    size_t position;
};

int ReadFromData(GifFileType* gif, GifByteType* out, int length) {
    auto* s = static_cast<GifSource*>(gif->UserData);
    const size_t n = std::min(size_t(length > 0 ? length : 0), s->size - s->position);
    if (n > 0) std::memcpy(out, s->data + s->position, n);
    s->position += n;
    return int(n);
}

// Interlaced rows arrive in four passes: every 8th from 0, every 8th from 4, every 4th from 2, every 2nd from 1.
struct InterlacePass { int first, step; };
constexpr InterlacePass kInterlacePasses[] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
constexpr InterlacePass kSequential[] = {{0, 1}};

// Skips the extension blocks before the first image; the first graphic control block (flags, delay,
// transparent index) names the transparent index when its flags' bit 0 is set.
bool FindFirstImage(GifFileType* gif, int* transparentIndex) {
    bool controlSeen = false;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
        if (type == IMAGE_DESC_RECORD_TYPE) return DGifGetImageDesc(gif) != GIF_ERROR;
        if (type != EXTENSION_RECORD_TYPE) return false;
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
        // block[0] is the sub-block's length, its data follows.
        if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] == 4 && !controlSeen) {
            controlSeen = true;
            if (block[1] & 1) *transparentIndex = block[4];
        }
        while (block) {
            if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
        }
    }
}

// Reads every row of the current image and writes the part that lies on the screen.
bool ComposeImage(GifFileType* gif, const ColorMapObject* map, int transparentIndex, uint32_t* screen) {
    const GifImageDesc& image = gif->Image;
    std::vector<GifPixelType> line(size_t(image.Width));
    const auto* passes = image.Interlace ? kInterlacePasses : kSequential;
    const int passCount = image.Interlace ? 4 : 1;
    for (int pass = 0; pass < passCount; ++pass) {
        for (int row = passes[pass].first; row < image.Height; row += passes[pass].step) {
            if (DGifGetLine(gif, line.data(), image.Width) == GIF_ERROR) return false;
            const int y = image.Top + row;
            if (y >= gif->SHeight) {
                if (!image.Interlace) return true;  // no later row lands on the screen
                continue;
            }
            uint32_t* out = screen + int64_t(y) * gif->SWidth;
            const int visible = std::min(image.Width, gif->SWidth - image.Left);
            for (int x = 0; x < visible; ++x) {
                const int index = line[size_t(x)];
                if (index >= map->ColorCount) continue;  // no entry: stays transparent
                const GifColorType& c = map->Colors[index];
                const uint32_t alpha = index == transparentIndex ? 0 : 0xFF000000u;
                out[image.Left + x] = alpha | uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
            }
        }
    }
    return true;
}

}  // namespace

uint32_t* GIF_Decode(const uint8_t* data, size_t size, int32_t* widthOut, int32_t* heightOut) {
    GifSource source{data, size, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, ReadFromData, &error);
    if (!gif) return nullptr;

    uint32_t* screen = nullptr;
    int transparentIndex = -1;
    bool ok = FindFirstImage(gif, &transparentIndex);
    // Only the first image is read: its size is checked before any of its rows is decoded.
    const GifImageDesc& image = gif->Image;
    const int64_t screenPixels = int64_t(gif->SWidth) * gif->SHeight;
    const int64_t imagePixels = int64_t(image.Width) * image.Height;
    ok = ok && gif->SWidth > 0 && gif->SHeight > 0 && screenPixels <= kImageMaxPixels && image.Width > 0 &&
         image.Height > 0 && imagePixels <= kImageMaxPixels;
    // The image's own table wins over the global one, as GIF readers do.
    const ColorMapObject* map = ok ? (image.ColorMap ? image.ColorMap : gif->SColorMap) : nullptr;
    if (map) {
        screen = static_cast<uint32_t*>(MemoryManager_Alloc(size_t(screenPixels) * 4, "JPEG_Main", __LINE__, true));
        ok = ComposeImage(gif, map, transparentIndex, screen);
    }
    const int32_t width = gif->SWidth, height = gif->SHeight;
    DGifCloseFile(gif, &error);
    if (!ok || !map) {
        if (screen) MemoryManager_Free(screen);
        return nullptr;
    }
    *widthOut = width;
    *heightOut = height;
    return screen;
}
