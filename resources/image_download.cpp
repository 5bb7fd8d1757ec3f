// resources/image_download.cpp: sprites and backgrounds named by a URL, downloaded by the HTTP client and decoded when the request completes.
#include "resources/image_download.h"

#include <cstring>
#include <iterator>

#include "core/console.h"
#include "library/ds/ds_map.h"
#include "library/http_client.h"
#include "resources/background.h"
#include "resources/background_table.h"
#include "resources/sprites/sprite.h"
#include "resources/sprites/sprite_table.h"

namespace {

// Fetches an image over HTTP and decodes it into an existing sprite or background slot.
// ImageDownload_Start hands the HTTP client a heap copy of the request, with Complete and Cleanup
// as callbacks. Complete builds the result map, passes a good answer to LoadSprite or
// LoadBackground, and returns the event number; Cleanup deletes the request. The request carries a
// slot index rather than a pointer, so the slot is looked up again when the data arrives.
constexpr int32_t kImageLoadedEvent = 60;

enum class ImageKind { Jpeg, Gif, Png };

// The length is compared first, so an answer shorter than the signature is rejected without
// reading past its end.
bool Starts(const uint8_t* data, int32_t size, const char* magic, int32_t length) {
    return size >= length && std::memcmp(data, magic, size_t(length)) == 0;
}

// Tries each decoder whose signature matches, in order, until one succeeds.
template <typename Load>
bool Decode(const uint8_t* data, int32_t size, Load load) {
    // load runs only after its signature matches. Data with none of the three signatures gives
    // false without any decoder being called.
    if (Starts(data, size, "\xFF\xD8\xFF", 3) && load(ImageKind::Jpeg)) return true;
    if (Starts(data, size, "GIF8", 4) && load(ImageKind::Gif)) return true;
    return Starts(data, size, "\x89PNG", 4) && load(ImageKind::Png);
}

void LoadSprite(const ImageDownloadRequest& q, const uint8_t* data, int32_t size, const char* url) {
    // The sprite may have been removed while the download ran; then the data is dropped.
    CSprite* sprite = Sprite_Get(q.index);
    if (!sprite) return;
    const size_t n = size_t(size);
    const bool keepAlpha = !q.transparent;
    const bool ok = Decode(data, size, [&](ImageKind kind) {
        switch (kind) {
            case ImageKind::Jpeg:
                return sprite->LoadFromJPEG(data, n, q.frames, q.precise, q.transparent, q.smooth, q.xOrigin, q.yOrigin, keepAlpha);
            case ImageKind::Gif:
                return sprite->LoadFromGIF(data, n, q.frames, q.precise, q.transparent, q.smooth, q.xOrigin, q.yOrigin, keepAlpha);
            default:
                return sprite->LoadFromPNG(data, n, q.frames, q.precise, q.transparent, q.smooth, q.xOrigin, q.yOrigin, keepAlpha);
        }
    });
    if (!ok) DebugConsole->Output("Failed to decode data in Sprite_Add %s\n", url);
    // Index and name are set again whether or not decoding succeeded, and the instances are marked
    // after that.
    sprite->index = q.index;
    sprite->name = SpriteTable.names[q.index];
    Sprite_MarkInstancesDirty(q.index);
}

void LoadBackground(const ImageDownloadRequest& q, const uint8_t* data, int32_t size, const char* url) {
    CBackground* background = Background_Get(q.index);
    if (!background) return;
    const size_t n = size_t(size);
    const bool keepAlpha = !q.transparent;
    const bool ok = Decode(data, size, [&](ImageKind kind) {
        switch (kind) {
            case ImageKind::Jpeg: return background->LoadFromJPEG(data, n, q.transparent, q.smooth, q.preload, keepAlpha);
            case ImageKind::Gif: return background->LoadFromGIF(data, n, q.transparent, q.smooth, q.preload, keepAlpha);
            default: return background->LoadFromPNG(data, n, q.transparent, q.smooth, q.preload, keepAlpha);
        }
    });
    if (!ok) DebugConsole->Output("Failed to decode data in Sprite_Add %s\n", url);
}

int32_t Complete(HTTP_REQ_CONTEXT* r, void* userData, int32_t* map) {
    const auto* q = static_cast<const ImageDownloadRequest*>(userData);
    const bool received = r->data_received > 0;
    // A null url becomes an empty text, so the map entry and the failure messages have a string to
    // use.
    const char* url = r->url ? r->url : "";
    const DsMapPair pairs[] = {
        {"filename", 0, url},
        {"id", double(q->index), nullptr},
        {"http_status", double(r->http_status), nullptr},
        {"status", received ? 0.0 : -1.0, nullptr},
    };
    *map = DsMap_CreateFromPairs(pairs, int32_t(std::size(pairs)));
    // "status" only tells whether bytes arrived. A 404 with a body reports status 0 and
    // http_status 404, yet its body is not decoded.
    if (r->http_status == 200 && received) {
        if (q->target == ImageDownloadTarget::Sprite) {
            LoadSprite(*q, r->data, r->data_received, url);
        } else {
            LoadBackground(*q, r->data, r->data_received, url);
        }
    }
    return kImageLoadedEvent;
}

void Cleanup(HTTP_REQ_CONTEXT* r) {
    delete static_cast<ImageDownloadRequest*>(r->user_data);
    // Clearing the pointer makes a repeated cleanup delete null, which does nothing.
    r->user_data = nullptr;
}

}  // namespace

bool ImageDownload_IsUrl(const char* name) {
    return name && (std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0);
}

void ImageDownload_Start(const char* url, const ImageDownloadRequest& request) {
    auto* copy = new ImageDownloadRequest(request);
    HttpErrorLogging = true;
    // The copy must outlive this call, because the callbacks use it later. If the request cannot
    // be started, it is deleted here instead of in Cleanup.
    if (!Http_Get(url, Complete, Cleanup, copy)) delete copy;
}
