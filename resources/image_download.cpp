// resources/image_download.cpp: sprites and backgrounds named by a URL.
#include "resources/image_download.h"

#include <cstring>

bool ImageDownload_IsUrl(const char* name) {
    return name && (std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0);
}

// TODO: the HTTP client starts the request here, and its completion decodes the data into the slot
// and raises the image-loaded event with its map. Until that client exists every download ends as a
// failed one does: the slot stays as it was (empty for an addition) and the table reports nothing more.
void ImageDownload_Start(const char*, const ImageDownloadRequest&) {}
