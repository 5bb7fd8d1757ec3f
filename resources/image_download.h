// resources/image_download.h: sprites and backgrounds named by a URL, filled when the download completes.
#pragma once

#include <cstdint>

// "http://" or "https://" at the start, compared exactly.
bool ImageDownload_IsUrl(const char* name);

// What the table asked for; the completion fills that slot from the data it receives.
enum class ImageDownloadTarget : uint8_t { Sprite, Background };
struct ImageDownloadRequest {
    ImageDownloadTarget target;
    int32_t index;
    int32_t frames, xOrigin, yOrigin;  // sprites only
    bool precise;                      // sprites only
    bool transparent, smooth, preload;
};

// Starts the download of an image into a table slot through the HTTP client. When it completes, the
// image (PNG, JPEG or GIF, told by its first bytes) fills the slot if the answer was 200 and the slot
// is still there, and Other event 60 runs with "filename", "id", "http_status" and "status".
void ImageDownload_Start(const char* url, const ImageDownloadRequest& request);
