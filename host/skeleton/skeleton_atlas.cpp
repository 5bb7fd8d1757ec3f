// host/skeleton/skeleton_atlas.cpp: the atlas text read into pages and regions.
#include <cstdlib>
#include <cstring>

#include "host/skeleton/skeleton.h"

namespace {

// Reads atlas text line by line into pages and regions, or builds a single-region atlas from given
// values. A line without a colon names a page or, while a page is open, a region; a line with one
// sets a property of the newest of these, and a blank line closes both. Regions point at their
// pages, which the atlas owns through unique_ptr, so the addresses hold as the lists grow. Texture
// coordinates wait for the end of the text, because they need the page size. Page hooks run last
// on reading and again from the destructor.
std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
    return s.substr(a, b - a);
}

// "a, b" into up to two integers; false when a value is not a number.
bool Pair(const std::string& value, int32_t* first, int32_t* second) {
    const char* p = value.c_str();
    char* end = nullptr;
    const long a = std::strtol(p, &end, 10);
    // strtol leaves end at the start when it finds no digits. It also skips leading blanks, so the
    // space after a comma does no harm.
    if (end == p) return false;
    *first = int32_t(a);
    p = std::strchr(end, ',');
    // A lone value counts for both: "4" gives 4 and 4.
    if (!p) {
        *second = *first;
        return true;
    }
    ++p;
    const long b = std::strtol(p, &end, 10);
    if (end == p) return false;
    *second = int32_t(b);
    return true;
}

// A value too large for a page or region is not one the packer writes.
constexpr int32_t kMaxSide = 1 << 16;

// Negative values pass, since offsets may be negative; the page size is checked for sign
// separately. 65536 is accepted and 65537 is not.
bool Plausible(int32_t a, int32_t b) { return a >= -kMaxSide && a <= kMaxSide && b >= -kMaxSide && b <= kMaxSide; }

}  // namespace

SkAtlas::~SkAtlas() {
    // This also runs when a read fails part way, so dispose can receive a page that create has not
    // seen, with textureSlot still -1.
    for (auto& page : pages) hooks.dispose(page.get());
}

const SkAtlasRegion* SkAtlas::FindRegion(const std::string& name) const {
    // Of regions sharing a name, the first in the text is found. The pointer is valid as long as
    // the atlas.
    for (const auto& r : regions) {
        if (r->name == name) return r.get();
    }
    return nullptr;
}

SkAtlas* SkAtlas_Read(const char* text, size_t length, const char* directory, const SkAtlasPageHooks& hooks,
                      std::string* error) {
    if (!text) {
        *error = "no atlas text";
        return nullptr;
    }
    // Owned here so that an early return frees everything read so far; release at the end hands
    // the atlas to the caller, who must delete it.
    auto atlas = std::make_unique<SkAtlas>();
    atlas->hooks = hooks;
    SkAtlasPage* page = nullptr;
    SkAtlasRegion* region = nullptr;
    size_t at = 0;
    while (at < length) {
        size_t end = at;
        while (end < length && text[end] != '\n') ++end;
        // The text is bounded by length and needs no terminating zero, and a last line without a
        // newline is still read. Trim drops the CR of CR LF endings.
        const std::string raw(text + at, end - at);
        at = end + 1;
        const std::string line = Trim(raw);
        if (line.empty()) {
            // The next line without a colon then starts a new page instead of another region.
            page = nullptr;
            region = nullptr;
            continue;
        }
        const size_t colon = line.find(':');
        if (colon == std::string::npos) {
            if (!page) {
                auto p = std::make_unique<SkAtlasPage>();
                p->name = line;
                page = p.get();
                atlas->pages.push_back(std::move(p));
            } else {
                auto r = std::make_unique<SkAtlasRegion>();
                r->name = line;
                r->page = page;
                region = r.get();
                atlas->regions.push_back(std::move(r));
            }
            continue;
        }
        if (!page) {
            *error = "atlas property before its page";
            return nullptr;
        }
        const std::string key = Trim(line.substr(0, colon)), value = Trim(line.substr(colon + 1));
        int32_t a = 0, b = 0;
        // Until a page's first region is named, properties belong to the page. Its size is kept
        // and the others are ignored.
        if (!region) {
            if (key == "size") {
                if (!Pair(value, &a, &b) || !Plausible(a, b) || a < 0 || b < 0) {
                    *error = "bad page size";
                    return nullptr;
                }
                page->width = a;
                page->height = b;
            }
            continue;
        }
        if (key == "rotate") {
            region->rotate = value == "true" || value == "90";
        } else if (key == "xy" || key == "size" || key == "orig" || key == "offset") {
            if (!Pair(value, &a, &b) || !Plausible(a, b)) {
                *error = "bad region " + key;
                return nullptr;
            }
            if (key == "xy") region->x = a, region->y = b;
            // Without an "orig" line the original size equals the packed one. An "orig" line must
            // come after "size", which would otherwise overwrite it.
            if (key == "size") region->width = a, region->height = b, region->originalWidth = a, region->originalHeight = b;
            if (key == "orig") region->originalWidth = a, region->originalHeight = b;
            if (key == "offset") region->offsetX = a, region->offsetY = b;
        }
    }
    for (auto& r : atlas->regions) {
        const float w = float(r->page->width), h = float(r->page->height);
        // A page without a size would divide by zero; its regions keep coordinates of 0.
        if (w <= 0 || h <= 0) continue;
        r->u = float(r->x) / w;
        r->v = float(r->y) / h;
        // A rotated region lies on its side in the page: one of 30 by 10 at the origin of a 100 by
        // 100 page covers 10 by 30, so u2 is 0.1 and v2 is 0.3.
        const int32_t rw = r->rotate ? r->height : r->width, rh = r->rotate ? r->width : r->height;
        r->u2 = float(r->x + rw) / w;
        r->v2 = float(r->y + rh) / h;
    }
    // Pages get their textures once the whole text is known to be good.
    for (auto& p : atlas->pages) {
        // The directory is put in front as it stands, so it must bring its own trailing separator.
        const std::string path = std::string(directory ? directory : "") + p->name;
        hooks.create(p.get(), path.c_str());
    }
    return atlas.release();
}

SkAtlas* SkAtlas_MakeSingle(const char* pageName, int32_t textureSlot, int32_t pageWidth, int32_t pageHeight,
                            const char* regionName, float u, float v, float u2, float v2, int32_t width,
                            int32_t height) {
    // The atlas keeps the default hooks, which do nothing, so deleting it leaves the texture to
    // its owner.
    auto* atlas = new SkAtlas();
    auto page = std::make_unique<SkAtlasPage>();
    page->name = pageName ? pageName : "";
    page->textureSlot = textureSlot;
    page->width = pageWidth;
    page->height = pageHeight;
    auto region = std::make_unique<SkAtlasRegion>();
    region->name = regionName ? regionName : "";
    // Taken before page is moved into the list; the move passes on ownership without changing the
    // address.
    region->page = page.get();
    region->u = u, region->v = v, region->u2 = u2, region->v2 = v2;
    region->width = region->originalWidth = width;
    region->height = region->originalHeight = height;
    atlas->pages.push_back(std::move(page));
    atlas->regions.push_back(std::move(region));
    return atlas;
}
