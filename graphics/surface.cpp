// graphics/surface.cpp: the surface table, the application surface's size rules, the render-target
// stack of saved drawing set-ups, and surface drawing and grabbing.
#include "graphics/surface.h"

#include <algorithm>
#include <cstring>

#include "core/console.h"
#include "core/error_report.h"
#include "core/game_header.h"
#include "core/hash.h"
#include "core/memory_manager.h"
#include "graphics/images/bitmap.h"
#include "graphics/gr_d3d.h"
#include "graphics/gr_d3d_pending.h"
#include "graphics/pixel_readback.h"
#include "graphics/texture_slots.h"
#include "graphics/textured_quads.h"
#include "graphics/vertex_batch.h"
#include "host/gpu/gpu_device.h"

// Surfaces live as records in a hash table, each naming a texture slot and the size asked for.
// Drawing, binding and grabbing look up the record by id and go through one helper for its
// texture, because the application surface may have none yet or may have its pixels in the back
// buffer. Binding target 0 saves the viewport, view and bound targets as a frame on an integer
// stack, and resetting takes the frame off and restores it. Operations that change targets or
// textures flush the vertex batch first, so queued drawing lands where it was meant to. The
// application surface's size is also cached outside its record, and code that changes one must
// keep the other in step.
ApplicationSurfaceData ApplicationSurface;
SurfaceHooks Surface_Hooks;
bool SurfaceGuiPass = false;

namespace {

constexpr int kSurfaceBuckets = 128;
constexpr int kTargetCount = 4;
constexpr int kFrameInts = 14;
// A push is refused once the top passes this: 36 frames of 14 ints.
constexpr int kStackLimit = 496;
constexpr int kStackInts = 504;

// The table owns its records. Its engine-global row makes it and frees what is left at exit; a
// program without the runner's start-up makes it at first use and frees it with its statics.
struct SurfaceTableOwner {
    Hash<SurfaceRecord> table;
    ~SurfaceTableOwner() { table.Clear(kHashDeleteValues); }
};
SurfaceTableOwner SurfaceTableStore;
Hash<SurfaceRecord>& SurfaceTable = SurfaceTableStore.table;
int32_t NextSurfaceId = 0;  // only grows: ids are never reused
int32_t BoundTargets[kTargetCount] = {-1, -1, -1, -1};
int32_t SurfaceStack[kStackInts];
int32_t StackTop = 0;

// Makes the buckets on first use, so callers need no set-up call. Code that must not create the
// table uses SurfaceTable directly.
Hash<SurfaceRecord>& Table() {
    if (!SurfaceTable.buckets) SurfaceTable.Init(kSurfaceBuckets);
    return SurfaceTable;
}

// Keeps the exact bit pattern of a float in the integer stack; a numeric cast would turn 0.5 into
// 0. 1.0f is stored as 0x3F800000, and BitsFloat gives back 1.0f.
int32_t FloatBits(float f) {
    int32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

float BitsFloat(int32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Frees the record but not its texture slot, which the caller must have dealt with. Pointers to
// the record are invalid afterwards.
void DeleteRecord(int32_t id) {
    SurfaceRecord* record = Table().Find(id);
    Table().Remove(id);
    delete record;
}

// A record under the next free id, with no texture yet.
SurfaceRecord* NewRecord(int32_t width, int32_t height) {
    int32_t d = NextSurfaceId;
    while (Table().Find(d)) ++d;
    // The counter moves past the id just taken. After ids 0 and 1, freeing 0 still makes the next
    // surface 2.
    NextSurfaceId = d + 1;
    auto* record = new SurfaceRecord{d, -1, width, height};
    Table().Insert(d, record);
    return record;
}

// A negative id makes a new record, another must already exist and gets a new texture. The old
// slot is not freed here, so callers release it or check that there is none. On failure the record
// is deleted, even one that existed before the call, and callers must drop their pointers to it.
int32_t CreateWithTexture(int32_t width, int32_t height, int32_t id, bool special, int32_t kind) {
    SurfaceRecord* record;
    if (id < 0) {
        record = NewRecord(0, 0);
        id = record->id;
    } else {
        record = Table().Find(id);
        if (!record) return -1;
    }
    int32_t slot = special ? GR_Texture_Create(width, height, true, true, kind)
                           : GR_Texture_Create(width, height, true, false, 4);
    // A slot without a page cannot be drawn into: that is a failed creation, not a surface.
    if (slot >= 0 && !GR_Texture_GetPage(slot)) {
        GR_Texture_Free(slot);
        slot = -1;
    }
    if (slot < 0) {
        // The cached size becomes 1 x 1 rather than keeping the size of a texture that could not
        // be made.
        if (id == ApplicationSurface.id) ApplicationSurface.width = ApplicationSurface.height = 1;
        DeleteRecord(id);
        return -1;
    }
    record->texture = slot;
    record->width = width;
    record->height = height;
    if (id == ApplicationSurface.id) {
        ApplicationSurface.width = width;
        ApplicationSurface.height = height;
    }
    return id;
}

// The application surface drawn straight into the back buffer has its pixels there: its texture is
// made on demand and takes a copy of the back buffer at each use, so what is read or drawn from it
// is what the surface would hold.
int32_t TextureOf(SurfaceRecord* record) {
    if (!record) return -1;
    ApplicationSurfaceData& a = ApplicationSurface;
    // An ordinary surface just answers its slot; what follows, with its side effects, concerns the
    // application surface alone.
    if (record->id != a.id) return record->texture;
    a.seen = true;
    // Creation finds this same record by id and fills in its slot, so `record` stays valid on
    // success. On failure it has been deleted and must not be read again.
    if (record->texture < 0 && !Surface_EnsureTexture(record->id)) return -1;
    if (a.inBackBuffer && ActiveGpuDevice) {
        TexturePage* page = GR_Texture_GetPage(record->texture);
        if (!page) return record->texture;
        // Drawing still in the batch belongs to the back buffer's picture, so it must be there
        // before the copy.
        GraphicsFlush();
        Textures_EnsureCreated(page);
        CGpuDevice* device = ActiveGpuDevice;
        const GpuRect rect{0, 0, record->width, record->height};
        if (page->colourSurface) device->StretchRect(device->GetBackBuffer(), &rect, page->colourSurface, &rect, 0);
        page->flags |= kTexturePageFlagResolvePending;
    }
    return record->texture;
}

TexturePage* PageOfUse(SurfaceRecord* record) { return GR_Texture_GetPage(TextureOf(record)); }

void SetProjection(float x, float y, float width, float height, float angle) {
    if (LayerMode && Surface_Hooks.setDefaultView) Surface_Hooks.setDefaultView(x, y, width, height, angle);
    else GR_SetViewProjection(x, y, width, height, angle);
}

}  // namespace

// Called for its side effect of making the buckets.
void Surface_CreateTable() { Table(); }

// Uses SurfaceTable directly, since Table() would build the buckets just to free them. Textures of
// remaining records are not freed here.
void Surface_FreeTable() {
    SurfaceTable.Clear(kHashDeleteValues);
    SurfaceTable.Free();
}

// Looks at the buckets directly; going through Table() would create them and make the answer true
// every time.
bool Surface_TableExists() { return SurfaceTable.buckets != nullptr; }

SurfaceRecord* Surface_Find(int32_t id) { return Table().Find(id); }
bool Surface_Exists(int32_t id) { return Table().Find(id) != nullptr; }

int32_t Surface_Create(int32_t width, int32_t height, int32_t id) {
    return CreateWithTexture(width, height, id, false, 0);
}

int32_t Surface_CreateSpecial(int32_t width, int32_t height, int32_t id, int32_t kind) {
    return CreateWithTexture(width, height, id, true, kind);
}

// The id is just returned. Until the caller stores it in ApplicationSurface.id, the record counts
// as an ordinary surface without a texture.
int32_t Surface_CreateApplicationRecord(int32_t width, int32_t height) { return NewRecord(width, height)->id; }

bool Surface_EnsureTexture(int32_t id) {
    SurfaceRecord* record = Table().Find(id);
    if (!record) return false;
    // An existing texture is kept, which makes repeated calls cheap and prevents a second slot
    // from replacing the first.
    if (record->texture >= 0) return true;
    return CreateWithTexture(record->width, record->height, id, false, 0) >= 0;
}

// With no texture made yet, only the sizes change; otherwise the old texture is released and a new
// one is created under the same id. If that creation fails the surface is gone, not left at its
// old size.
bool Surface_Resize(int32_t id, int32_t width, int32_t height) {
    // Queued vertices may still draw from the texture about to be freed.
    GraphicsFlush();
    SurfaceRecord* deferred = Table().Find(id);
    if (deferred && id == ApplicationSurface.id && deferred->texture < 0 && !ApplicationSurface.inBackBuffer) {
        // No texture yet: the new size is all there is to change.
        if (width <= 0 || height <= 0) return false;
        deferred->width = width;
        deferred->height = height;
        ApplicationSurface.width = width;
        ApplicationSurface.height = height;
        return true;
    }
    SurfaceRecord* record = Surface_ReleaseTexture(id);
    if (!record) return false;
    // Releasing leaves the old slot number in the record, so it is cleared here before creation,
    // which may fail, is tried.
    record->texture = -1;
    record->width = record->height = 0;
    if (id == ApplicationSurface.id) ApplicationSurface.width = ApplicationSurface.height = 1;
    return Surface_Create(width, height, id) >= 0;
}

SurfaceRecord* Surface_ReleaseTexture(int32_t id) {
    SurfaceRecord* record = Table().Find(id);
    if (!record) return nullptr;
    for (int32_t bound : BoundTargets) {
        if (bound == id) {
            Surface_ResetTarget();
            // The reset rewrites BoundTargets, the array being walked, so the loop ends after one
            // reset.
            break;
        }
    }
    GR_Texture_Free(record->texture);
    return record;
}

void Surface_Free(int32_t id, bool force) {
    // The application surface is silently kept unless the caller forces the matter.
    if (!force && id == ApplicationSurface.id) return;
    if (!Table().Find(id)) return;
    GraphicsFlush();
    // The release finds the record by id, so it must come before the deletion.
    Surface_ReleaseTexture(id);
    DeleteRecord(id);
}

void Surface_ReleaseAll() {
    Hash<SurfaceRecord>::Iterator it;
    for (SurfaceRecord* record = Table().First(&it); record; record = Table().Next(&it)) {
        GR_Texture_Free(record->texture);
        record->texture = -1;
    }
    // The records are deleted after the walk, because the iterator still needs them to move on.
    // NextSurfaceId is left alone, so ids handed out earlier stay unused.
    Table().Clear(kHashDeleteValues);
    // The marker is negative while records have ids from 0 up, so no later surface is mistaken for
    // the application surface.
    ApplicationSurface.id = kNoApplicationSurface;
}

int32_t Surface_GetWidth(int32_t id) {
    // The cached size is answered without a table lookup, so it comes back whether or not the
    // record has a texture.
    if (id == ApplicationSurface.id) return ApplicationSurface.width;
    const SurfaceRecord* record = Table().Find(id);
    return record ? record->width : -1;
}

int32_t Surface_GetHeight(int32_t id) {
    if (id == ApplicationSurface.id) return ApplicationSurface.height;
    const SurfaceRecord* record = Table().Find(id);
    return record ? record->height : -1;
}

int32_t Surface_GetTexture(int32_t id) { return TextureOf(Table().Find(id)); }

bool Surface_SetTarget(int32_t target, int32_t id) {
    if (target < 0 || target >= kTargetCount) return false;
    // Rebinding the surface already bound needs no flush or device work, but for target 0 it still
    // pushes a frame.
    const bool changed = id != BoundTargets[target];
    if (changed) {
        if (!ActiveGpuDevice) return false;
        GraphicsFlush();
    }
    SurfaceRecord* record = Table().Find(id);
    // The application surface drawn in the back buffer is bound as the back buffer itself.
    const bool backBuffer = record && id == ApplicationSurface.id && ApplicationSurface.inBackBuffer && target == 0;
    // Binding as the back buffer skips PageOfUse, which would mark the application surface as
    // seen, make its texture and copy the pixels over.
    TexturePage* page = backBuffer ? nullptr : PageOfUse(record);
    if (!page && !backBuffer) return false;
    // With 35 frames the top is 490 and one more fits, ending at 504, the array's size; the next
    // call is refused. The test also applies to targets 1 to 3, though they push nothing.
    if (StackTop > kStackLimit) return false;
    if (target != 0) {
        if (!changed) return true;
        // Targets 1 to 3 get no frame of their own. The bindings saved with target 0 bring back
        // their earlier values at its reset.
        BoundTargets[target] = id;
        return Textures_SetRenderTarget(target, page);
    }
    const GraphicsViewData& v = GraphicsView;
    int32_t* frame = SurfaceStack + StackTop;
    // Frame layout, which Surface_ResetTarget reads by index: 0 to 3 viewport, 4 to 8 view floats
    // as bits, 9 the ortho flag, 10 to 13 the bound targets before this call. Both functions and
    // kFrameInts must change together.
    const int32_t saved[kFrameInts] = {v.viewportX, v.viewportY, v.viewportWidth, v.viewportHeight,
                                       FloatBits(v.viewX), FloatBits(v.viewY), FloatBits(v.viewWidth),
                                       FloatBits(v.viewHeight), FloatBits(v.viewAngle), GraphicsScriptOrtho ? 1 : 0,
                                       BoundTargets[0], BoundTargets[1], BoundTargets[2], BoundTargets[3]};
    std::memcpy(frame, saved, sizeof saved);
    StackTop += kFrameInts;
    // Setting A twice pushes two frames. The first reset finds A saved and changes nothing, the
    // second finds the earlier target and restores it, so sets and resets pair up.
    if (!changed) return true;
    if (!Textures_PushTargets()) {
        Error_BuildReport(
            "surface stack is full - ensure surface_reset_target() is called for each surface_set_target().", 0);
        return false;
    }
    if (backBuffer ? !Textures_SetBackBufferTarget() : !Textures_SetRenderTarget(0, page)) return false;
    // Viewport and projection both cover the surface at its requested size, so one drawing unit is
    // one pixel with the origin at a corner.
    GR_D3D_SetViewport(0, 0, record->width, record->height);
    SetProjection(0, 0, float(record->width), float(record->height), 0);
    BoundTargets[0] = id;
    GR_InvalidateCullRect();
    return true;
}

bool Surface_ResetTarget() {
    if (StackTop <= 0) {
        BoundTargets[0] = -1;
        return false;
    }
    const int32_t* frame = SurfaceStack + StackTop - kFrameInts;
    bool changed = false;
    // Compares all four bindings with the saved ones, so a changed target 1, 2 or 3 also leads to
    // a restore.
    for (int i = kTargetCount - 1; i >= 0; --i) changed = changed || BoundTargets[i] != frame[10 + i];
    if (changed) {
        // Without a device the frame stays on the stack and nothing is restored.
        if (!ActiveGpuDevice) return false;
        // Queued vertices belong to the surface being left, so they are drawn before the targets
        // switch.
        GraphicsFlush();
        if (!Textures_PopTarget()) return false;
    }
    for (int i = 0; i < kTargetCount; ++i) BoundTargets[i] = frame[10 + i];
    GraphicsScriptOrtho = frame[9] != 0;
    StackTop -= kFrameInts;
    // When the outermost target is reset during the GUI pass, its projection is set up anew
    // through the hook instead of from the saved frame, even if no binding changed.
    if (SurfaceGuiPass && StackTop == 0) {
        Surface_Hooks.guiSetupProjection();
        if (changed) GR_InvalidateCullRect();
        return true;
    }
    if (!changed) return true;
    GR_D3D_SetViewport(frame[0], frame[1], frame[2], frame[3]);
    SetProjection(BitsFloat(frame[4]), BitsFloat(frame[5]), BitsFloat(frame[6]), BitsFloat(frame[7]),
                  BitsFloat(frame[8]));
    GR_InvalidateCullRect();
    return true;
}

void Surface_SetApplicationInBackBuffer(bool on) {
    if (ApplicationSurface.inBackBuffer == on) return;
    // What is queued was meant for the old destination, so it goes out before the switch.
    GraphicsFlush();
    ApplicationSurface.inBackBuffer = on;
    if (ActiveGpuDevice) ActiveGpuDevice->SetBackBufferAsTarget(on);
}

// The top counts integers, so 28 means two frames.
int32_t Surface_StackDepth() { return StackTop / kFrameInts; }
int32_t Surface_BoundTarget() { return BoundTargets[0]; }

std::vector<int32_t> Surface_ListIds() {
    std::vector<int32_t> ids;
    Hash<SurfaceRecord>::Iterator it;
    for (const SurfaceRecord* record = Table().First(&it); record; record = Table().Next(&it)) ids.push_back(record->id);
    // Sorting makes the result independent of the order in which the hash table is walked.
    std::sort(ids.begin(), ids.end());
    return ids;
}

void Surface_Draw(int32_t id, float x, float y) {
    if (SurfaceRecord* record = Table().Find(id)) GR_Texture_Draw(TextureOf(record), x, y);
}

void Surface_DrawExt(int32_t id, float x, float y, float xScale, float yScale, float angle, uint32_t colour,
                     float alpha) {
    if (SurfaceRecord* record = Table().Find(id))
        GR_Texture_DrawExt(TextureOf(record), 0, 0, x, y, xScale, yScale, angle * kDegreesToRadians, colour, alpha);
}

void Surface_DrawStretched(int32_t id, float x, float y, float width, float height, uint32_t colour, float alpha) {
    SurfaceRecord* record = Table().Find(id);
    // The checks on the record's size keep the divisions below from dividing by zero. A 100 pixel
    // wide surface drawn 250 wide gets a scale of 2.5.
    if (!record || width <= 0 || height <= 0 || record->width <= 0 || record->height <= 0) return;
    GR_Texture_DrawExt(TextureOf(record), 0, 0, x, y, width / float(record->width), height / float(record->height), 0,
                       colour, alpha);
}

// Unlike the other draw functions here, which skip a missing surface silently, this one reports it
// and returns false.
bool Surface_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y, float xScale,
                      float yScale, uint32_t colour, float alpha) {
    SurfaceRecord* record = Table().Find(id);
    if (!record) {
        Error_BuildReport("Trying to use non-existing surface.", 0);
        return false;
    }
    GR_Texture_DrawPart(TextureOf(record), left, top, width, height, x, y, xScale, yScale, 0, colour, alpha);
    return true;
}

void Surface_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                         float xScale, float yScale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                         float alpha) {
    if (SurfaceRecord* record = Table().Find(id))
        GR_Texture_DrawGeneral(TextureOf(record), left, top, width, height, x, y, xScale, yScale,
                               angle * kDegreesToRadians, c1, c2, c3, c4, alpha);
}

void Surface_DrawTiled(int32_t id, float x, float y, float xScale, float yScale, uint32_t colour, float alpha,
                       float regionWidth, float regionHeight) {
    if (SurfaceRecord* record = Table().Find(id))
        GR_Texture_DrawTiled(TextureOf(record), 0, 0, x, y, xScale, yScale, true, true, 0, 0, regionWidth, regionHeight,
                             colour, alpha);
}

IBitmap* Surface_GrabRect(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height) {
    // For an application surface in the back buffer, this lookup also copies its present pixels
    // into the page.
    TexturePage* page = PageOfUse(Table().Find(id));
    if (!ActiveGpuDevice || !page || width <= 0 || height <= 0) return nullptr;
    GraphicsFlush();
    // The sums are made in 64 bits, since a large x plus width could overflow 32. Going outside
    // only logs a message, and the grab continues. The limits are the page's size, not the size
    // asked for.
    if (x < 0 || y < 0 || int64_t(x) + width > page->width || int64_t(y) + height > page->height)
        DebugConsole->Output("Trying to grab data from outside surface bounds: x = %d, y = %d, w = %d, h = %d\n", x,
                             y, width, height);
    // The read leaves what lies off the page zero.
    uint8_t* block = GR_Texture_ReadPixels(page, x, y, width, height);
    if (!block) return nullptr;
    IBitmap* bitmap = TBitmap::Create(kBitmapFormat32Bit, width, height);
    int32_t pitch = 0;
    uint8_t* rows = bitmap->Lock(0, nullptr, &pitch);
    // Copied row by row because the block is tightly packed while the bitmap has its own pitch. A
    // row 3 pixels wide is 12 bytes in the block, but the next bitmap row starts `pitch` bytes on.
    for (int32_t row = 0; row < height; ++row)
        std::memcpy(rows + int64_t(row) * pitch, block + size_t(row) * size_t(width) * 4, size_t(width) * 4);
    bitmap->Unlock(rows);
    MemoryManager_Free(block);
    return bitmap;
}

void Surface_ResetAll() {
    Table().Clear(kHashDeleteValues);
    // Here the counter does go back, so ids from before the call can name new surfaces. Texture
    // slots are not freed, and Surface_Hooks keeps its functions.
    NextSurfaceId = 0;
    for (int32_t& bound : BoundTargets) bound = -1;
    StackTop = 0;
    ApplicationSurface = ApplicationSurfaceData{};
    SurfaceGuiPass = false;
}
