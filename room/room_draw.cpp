// room/room_draw.cpp: the room draw pass: application surface, views, draw events, the legacy content
// in depth order, the copy of the surface to the window and the GUI pass.
#include "room/room_draw.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/builtin_registry.h"
#include "core/error_report.h"
#include "core/frame_hooks.h"
#include "core/runner_globals.h"
#include "core/shell_hooks.h"
#include "graphics/draw_primitives.h"
#include "graphics/gr_d3d.h"
#include "graphics/projection.h"
#include "graphics/render_state.h"
#include "graphics/shader.h"
#include "graphics/surface.h"
#include "graphics/vertex_batch.h"
#include "graphics/window_state.h"
#include "resources/background.h"
#include "resources/background_table.h"
#include "resources/sprites/sprite.h"
#include "resources/sprites/sprite_table.h"
#include "room/camera_manager.h"
#include "room/default_camera.h"
#include "room/layers/layer_draw.h"
#include "room/layers/layers.h"
#include "room/particles/particles.h"
#include "room/room.h"
#include "room/views.h"
#include "world/event.h"
#include "world/event_dispatch.h"
#include "world/event_lists.h"
#include "world/instance.h"
#include "world/object_table.h"

int32_t ViewCurrent = 0;
CInstance* DrawnInstance = nullptr;

namespace {

constexpr int32_t kMarkDrawRoom = 12, kMarkDrawTheRoom = 13;
constexpr float kBackgroundDepth = 12000.0f, kForegroundDepth = -12000.0f, kAfterForegroundDepth = -13000.0f;
constexpr float kContentDepthLimit = 11000.0f;
// Particle depths at or below it end the merge.
constexpr float kParticleLastDepth = -1e8f;
// Sent straight to the device, all off, while the surface is copied to the window.
constexpr int kCopyStates[] = {kRsCullMode, kRsZTestEnable,     kRsLighting,    kRsFogEnable,
                               kRsBlendEnable, kRsAlphaTestEnable, kRsStencilEnable};

int WindowWidth() { return GraphicsDevice.backBufferWidth; }
int WindowHeight() { return GraphicsDevice.backBufferHeight; }
GrRect WholeWindow() { return {0, 0, WindowWidth(), WindowHeight()}; }

bool Drawable(const CInstance* i) { return !i->markedDestroyed && !i->deactivated && i->visible; }

void SetRegion(const GrRect& view) {
    GraphicsView.region = view;
    GR_InvalidateCullRect();
}

// Creates, resizes or frees the application surface for this frame; true when it is in use.
bool PrepareApplicationSurface() {
    ApplicationSurfaceData& a = ApplicationSurface;
    const bool enabled = Window_State.surfaceEnabled;
    if (enabled) {
        if (!a.wasEnabled && a.requestedWidth > 0) {
            a.width = a.requestedWidth;
            a.height = a.requestedHeight;
        }
        if (a.id < 0 || !Surface_Exists(a.id)) {
            if (a.width <= 0 || a.height <= 0) {
                a.width = WindowWidth();
                a.height = WindowHeight();
            }
            // Its texture comes with the first frame drawn into it (or the first use of it).
            a.id = Surface_CreateApplicationRecord(a.width, a.height);
        }
        if (a.resizePending) {
            a.resizePending = false;
            if (Surface_Resize(a.id, a.pendingWidth, a.pendingHeight)) {
                a.width = a.pendingWidth;
                a.height = a.pendingHeight;
            }
        }
    } else {
        a.width = WindowWidth();
        a.height = WindowHeight();
        if (a.id != kNoApplicationSurface && Surface_Exists(a.id)) Surface_Free(a.id, true);
        a.id = kNoApplicationSurface;
    }
    a.wasEnabled = enabled;
    Window_State.surfaceInUse = enabled && Surface_Exists(a.id);
    return Window_State.surfaceInUse;
}

// Every pixel of the room's target is cleared before the room is drawn: the target's previous picture
// cannot show through.
bool RoomClearsTarget(const CRoom& room) {
    if (!room.viewsEnabled) return room.showColour;
    return room.clearWithWindowColour;
}

void DrawBackgrounds(const CRoom& room, const GrRect& view, bool foreground) {
    for (const RoomBackground& b : room.backgrounds) {
        if (!b.visible || b.foreground != foreground) continue;
        if (CBackground* background = Background_Get(b.index))
            background->DrawTiled(b.x, b.y, b.xScale, b.yScale, b.tileHorizontal, b.tileVertical, float(view.left),
                                  float(view.top), float(view.right - view.left), float(view.bottom - view.top),
                                  b.blend, b.alpha);
    }
}

void DrawTile(const LiveTile& t, const GrRect& view) {
    GR_SetDrawDepth(std::min(t.depth, kContentDepthLimit));
    CBackground* background = Background_Get(t.background);
    if (!background) return;
    float left = t.x, right = t.x + float(t.width) * t.xScale;
    float top = t.y, bottom = t.y + float(t.height) * t.yScale;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    if (float(view.right) < left || float(view.bottom) < top || right < float(view.left) || bottom < float(view.top))
        return;
    background->DrawPart(float(t.left), float(t.top), float(t.width), float(t.height), t.x, t.y, t.xScale, t.yScale,
                         t.blend, t.alpha);
}

// Every view of the room into the current target.
void DrawViews(CRoom& room) {
    if (room.clearWithWindowColour) GR_Draw_Clear(Window_State.colour);
    for (int i = 0; i < kRoomViewCount; ++i) {
        ViewCurrent = i;
        const RoomView& v = room.views[i];
        if (!v.visible) continue;
        const PortScale kept = ViewPortScale;
        const bool toSurface = v.surfaceId != -1 && Surface_Exists(v.surfaceId);
        if (toSurface) {
            GraphicsFlush();
            Surface_SetTarget(0, v.surfaceId);
            GR_D3D_SetViewport(0, 0, Surface_GetWidth(v.surfaceId), Surface_GetHeight(v.surfaceId));
        } else {
            const PortScale s = ViewPortScale;
            GR_D3D_SetViewport(int(float(v.portX) * s.x), int(float(v.portY) * s.y), int(float(v.portWidth) * s.x),
                               int(float(v.portHeight) * s.y));
        }
        CCamera* camera = LayerMode ? CameraManager.SetActiveCamera(v.cameraId) : nullptr;
        if (camera) {
            camera->RunBeginScript();
            camera->Apply();
        } else if (!LayerMode) {
            GR_SetViewProjection(v.x, v.y, v.width, v.height, v.angle);
        }
        DrawTheRoom(GraphicsView.region);
        if (toSurface) Surface_ResetTarget();
        ViewPortScale = kept;
        if (LayerMode) {
            if (CCamera* active = CameraManager.GetActiveCamera()) active->RunEndScript();
            CameraManager.SetActiveCamera(-1);
        }
    }
    GraphicsFlush();
}

void DrawGui() {
    GR_D3D_Set3DMode(false);
    GR_SetDrawDepth(0);
    GuiSettings.inGui = SurfaceGuiPass = true;
    Gui_SetupProjection();
    const GrRect area = GraphicsView.region;
    for (int32_t number : {kDrawEventGuiBegin, kDrawEventGui, kDrawEventGuiEnd})
        Room_PerformDrawEvent(area, kEventDraw, number);
    GuiSettings.inGui = SurfaceGuiPass = false;
}

// Where the surface goes in the window: the whole rectangle, or with keepAspect the largest part of it
// with the surface's aspect, centred.
void PlaceSurface(float sw, float sh, bool keepAspect, float* x, float* y, float* width, float* height) {
    if (!keepAspect || sw <= 0 || sh <= 0) return;
    const float r = sw / sh;
    if (*height > *width / r) {
        const float drawn = *width * sh / sw;
        *y += (*height - drawn) / 2;
        *height = drawn;
    } else if (*width / r > *height) {
        const float drawn = r * *height;
        *x += (*width - drawn) / 2;
        *width = drawn;
    }
}

// True when some instance or layer script would run for the draw event: it may draw into the window.
bool AnyoneDraws(int32_t number) {
    const CRoom* room = CurrentRoom;
    if (!room) return false;
    // Asked of the definitions first: a room where no object handles the event is not walked.
    const bool handled = Room_AnyoneHasEvent(kEventDraw, number);
    if (room->layers.count > 0) {
        for (const CLayer* layer = room->layers.last; layer; layer = layer->previous) {
            if (!layer->visible) continue;
            if (layer->beginScript != -1 || layer->endScript != -1) return true;
            if (!handled) continue;
            for (const CLayerElement* e = layer->first; e; e = e->next) {
                if (e->type != kLayerElementInstance) continue;
                const CInstance* i = static_cast<const CLayerInstanceElement*>(e)->instance;
                if (i && Drawable(i) && i->object && i->object->HasEvent(kEventDraw, number)) return true;
            }
        }
        return false;
    }
    if (!handled || Instance_VisibleCount == 0) return false;
    for (const CInstance* i = room->active.tail; i; i = i->prev)
        if (Drawable(i) && i->object && i->object->HasEvent(kEventDraw, number)) return true;
    return false;
}

// The copy of the surface replaces every pixel of the window when nothing draws there before it and
// it covers the window opaquely: blending and the alpha test are off for it, so only a user shader or
// a colour write mask could leave a pixel of what was there.
bool SurfaceCopyCoversWindow(int W, int H) {
    const ApplicationSurfaceData& a = ApplicationSurface;
    if (!a.drawEnabled || a.width <= 0 || a.height <= 0 || AnyoneDraws(kDrawEventPost)) return false;
    if (Shader_GetCurrent() || RenderStateManager::GetRenderState(kRsColourWriteEnable) != 15) return false;
    float x = 0, y = 0, width = float(W), height = float(H);
    PlaceSurface(float(a.width), float(a.height), Window_State.keepAspect, &x, &y, &width, &height);
    return x == 0 && y == 0 && width == float(W) && height == float(H);
}

// The pass's own uses of the application surface (binding it, copying it) hand its id to no
// script: what they mark seen is put back.
struct PassOwnUse {
    const bool kept = ApplicationSurface.seen;
    ~PassOwnUse() { ApplicationSurface.seen = kept; }
};

// The built-ins that read a surface's pixels, draw it, or copy into it: given the application
// surface's id in any event (a Step, a key press, Draw GUI), when the back buffer no longer holds the
// room, they need its own pixels.
constexpr const char* kSurfacePixelUses[] = {
    "draw_surface", "draw_surface_ext", "draw_surface_stretched", "draw_surface_stretched_ext",
    "draw_surface_part", "draw_surface_part_ext", "draw_surface_general", "draw_surface_tiled",
    "draw_surface_tiled_ext", "surface_get_texture", "surface_getpixel", "surface_getpixel_ext",
    "surface_copy", "surface_copy_part", "surface_save", "surface_save_part", "buffer_get_surface",
    "buffer_set_surface", "sprite_create_from_surface", "sprite_add_from_surface",
    "background_create_from_surface", "draw_getpixel", "draw_getpixel_ext",
};

// True when the game's code names one of them; asked again only when another built-in is named.
bool GameUsesSurfacePixels() {
    static int askedAt = -1;
    static bool uses = false;
    if (askedAt != Builtin_NamedCount()) {
        askedAt = Builtin_NamedCount();
        uses = std::any_of(std::begin(kSurfacePixelUses), std::end(kSurfacePixelUses), Builtin_IsNamed);
    }
    return uses;
}

// True when a shader of the game data reads which way the rows run; asked again when the shader
// table changes size.
bool ShadersReadWindowRows() {
    static int32_t askedAt = -1;
    static bool reads = false;
    if (askedAt != Shader_Count()) {
        askedAt = Shader_Count();
        reads = Shader_AnyReadsWindowRows();
    }
    return reads;
}

// The room may be drawn straight into the back buffer, the application surface's pixels being the
// back buffer's until it would be copied there: the surface is the window's size, copied 1:1 over all
// of it (the back buffer then takes a render target's pixels, filtered samples included), the room
// clears it first (no earlier picture shows through), no Pre-Draw or Post-Draw event draws beside it,
// no shader could tell the window's rows from the surface's, and nothing can use its pixels outside
// the pass: no built-in that would is named, and none has been given its id (which turns the straight
// draw off from the next frame).
bool DrawStraightToWindow(const CRoom& room, int W, int H) {
    const ApplicationSurfaceData& a = ApplicationSurface;
    if (a.seen || !a.drawEnabled || a.width != W || a.height != H || Surface_StackDepth() != 0) return false;
    if (!RoomClearsTarget(room) || AnyoneDraws(kDrawEventPre) || AnyoneDraws(kDrawEventPost)) return false;
    return !GameUsesSurfacePixels() && !ShadersReadWindowRows();
}

// Over everything, in window pixels, never culled. Its image advances one per frame drawn.
void DrawCursor() {
    static int32_t image = 0;
    CSprite* sprite = Sprite_Get(RunnerGlobals.cursorSprite);
    if (!sprite) return;
    Matrix4x4 view = kMatrixIdentity;
    view.m[12] = -float(WindowWidth()) / 2;
    view.m[13] = -float(WindowHeight()) / 2;
    view.m[14] = 16000.0f;
    GR_D3D_SetMatrix(kMatrixView, &view);
    int32_t x = 0, y = 0;
    Shell_Hooks.mouseWindowPosition(&x, &y);
    const bool keptOrtho = GraphicsScriptOrtho;
    GraphicsScriptOrtho = true;
    sprite->Draw(sprite->frameCount > 0 ? image % sprite->frameCount : 0, float(x), float(y), 1.0f, 1.0f, 0.0f,
                 0xFFFFFF, 1.0f);
    GraphicsScriptOrtho = keptOrtho;
    image = image == INT32_MAX ? 0 : image + 1;
}

// Layered game data projects through its default camera.
void DefaultProjection(float x, float y, float width, float height) {
    if (LayerMode) Camera_SetDefaultView(x, y, width, height, 0);
    else GR_SetViewProjection(x, y, width, height, 0);
}

}  // namespace

void DrawRoom() {
    ProfileMark mark(kMarkDrawRoom);
    CRoom* room = CurrentRoom;
    if (!room) return;
    bool useSurface = PrepareApplicationSurface();
    const int W = WindowWidth(), H = WindowHeight();
    ApplicationSurfaceData& a = ApplicationSurface;
    const bool straight = useSurface && DrawStraightToWindow(*room, W, H);
    if (useSurface && !straight) {
        const int32_t width = a.width, height = a.height;
        if (!Surface_EnsureTexture(a.id)) {
            // No texture, no surface: the room is drawn into the window, the surface tried again next frame.
            Surface_Free(a.id, true);
            a.id = kNoApplicationSurface;
            a.width = width;
            a.height = height;
            useSurface = Window_State.surfaceInUse = false;
        }
    }

    // Layered rooms set up and perform Pre-Draw outside 3D mode.
    const bool kept3DForPreDraw = Graphics3DMode;
    if (LayerMode) Graphics3DMode = false;
    GR_D3D_SetViewport(0, 0, W, H);
    DefaultProjection(0, 0, float(W), float(H));
    ViewPortScale = PortScale{};

    const bool clearFirst = room->clearDisplayBuffer && useSurface;
    const bool needClear = clearFirst && !Room_PerformPreDrawEvent(WholeWindow(), kEventDraw, kDrawEventPre, clearFirst);
    if (LayerMode) Graphics3DMode = kept3DForPreDraw;

    Surface_SetApplicationInBackBuffer(straight);
    if (useSurface) {
        PassOwnUse use;
        Surface_SetTarget(0, ApplicationSurface.id);
    }
    Views_Update();
    if (room->layers.count == 0) room->SortTilesByDepth();

    if (room->viewsEnabled) {
        DrawViews(*room);
    } else {
        ViewCurrent = 0;
        GraphicsFlush();
        if (useSurface) GR_D3D_SetViewport(0, 0, ApplicationSurface.width, ApplicationSurface.height);
        else GR_D3D_SetViewport(0, 0, W, H);
        DefaultProjection(0, 0, float(room->width), float(room->height));
        DrawTheRoom(GraphicsView.region);
    }
    if (useSurface) Surface_ResetTarget();
    // A shader or colour mask left set would have shaped the surface's copy: the surface takes the
    // back buffer's picture and is copied as it would have been.
    bool copy = useSurface && a.drawEnabled;
    if (straight && SurfaceCopyCoversWindow(W, H)) {
        copy = false;
    } else if (straight) {
        PassOwnUse use;
        Surface_GetTexture(a.id);
    }
    Surface_SetApplicationInBackBuffer(false);

    // Post-Draw, in window pixels.
    const bool kept3D = Graphics3DMode;
    Graphics3DMode = false;
    GR_D3D_SetViewport(0, 0, W, H);
    GR_SetViewProjection(0, 0, float(W), float(H), 0);
    const PortScale keptScale = ViewPortScale;
    ViewPortScale = PortScale{};
    if (needClear) {
        // The window's colour is left out when the room was drawn straight into it or the surface's
        // copy overwrites all of it; but where a present keeps the frame's pixels, a frame that
        // clears all of them and draws what the last one drew can be left out whole.
        const bool colourLeftOut = SurfaceCopyCoversWindow(W, H) && (straight || !GR_D3D_PresentKeepsPixels());
        const uint32_t flags = colourLeftOut ? 2 | 4 : 1 | 2 | 4;
        GR_D3D_Clear(Window_State.colour, 1.0f, 0, flags);
    }
    Room_PerformDrawEvent(WholeWindow(), kEventDraw, kDrawEventPost);

    ViewPortScale = keptScale;
    if (Surface_StackDepth() != 0) {
        Error_BuildReport(kUnbalancedSurfaceStack, 0);
        Graphics3DMode = kept3D;
        ViewCurrent = 0;
        return;
    }
    if (LayerMode) GR_SetDrawDepth(0);
    if (copy) {
        PassOwnUse use;
        AppSurface_DrawToWindow(ApplicationSurface.id, 0, 0, float(W), float(H), Window_State.keepAspect, true);
    }

    Graphics3DMode = kept3D;
    const bool keptPerspective = DrawState.perspective;
    DrawGui();
    DrawCursor();
    GR_D3D_Set3DMode(kept3D);
    DrawState.perspective = keptPerspective;
    ViewCurrent = 0;
}

void DrawTheRoom(const GrRect& view) {
    ProfileMark mark(kMarkDrawTheRoom);
    CRoom* room = CurrentRoom;
    if (!room) return;
    SetRegion(view);
    uint32_t flags = Graphics3DMode || LayerMode ? 2 : 0;
    uint32_t colour = 0;
    if (room->showColour) {
        flags |= 1;
        colour = 0xFF000000u | (room->colour & 0xFFFFFFu);
    }
    if (flags != 0) GR_D3D_Clear(colour, 1.0f, 0, flags | 2 | 4);

    Room_PerformDrawEvent(view, kEventDraw, kDrawEventBegin);
    if (room->layers.count > 0) {
        Layers_Draw(view);
        Room_PerformDrawEvent(view, kEventDraw, kDrawEventEnd);
        return;
    }
    GR_SetDrawDepth(kBackgroundDepth);
    DrawBackgrounds(*room, view, false);
    // Without tiles the merge of instances and particle systems sets the draw depth as well, which
    // outside 3D mode is always 0.
    if (room->tiles.count > 0 || !room->active.tail || ParticleSystem_GetMaxDepth() > kParticleNoDepth)
        Room_DrawDepthMerged(view);
    else Room_DrawInstances();
    GR_SetDrawDepth(kForegroundDepth);
    DrawBackgrounds(*room, view, true);
    GR_SetDrawDepth(kAfterForegroundDepth);
    Room_PerformDrawEvent(view, kEventDraw, kDrawEventEnd);
}

void Room_PerformDrawEvent(const GrRect& view, int32_t type, int32_t number) {
    CRoom* room = CurrentRoom;
    // With layers and no layer scripts, an event only one instance has is performed on its layer
    // alone, without walking the others.
    // An event that keeps no object list is found by the walk.
    const EventObjectList* objects = EventObjectLists_Get(type, number);
    if (room && room->layers.count > 0 && !LayerScriptInstance && objects) {
        SetRegion(view);
        if (objects->count == 0) return;
        const CObject* first = nullptr;
        for (int32_t k = 0; k < objects->count && !first; ++k) {
            const CObject* o = Object_FindByIndex(objects->items[k]);
            if (o && o->instances.head) first = o;
        }
        if (!first) return;
        if (objects->count == 1 && first->instances.count == 1) {
            CInstance* only = first->instances.head->instance;
            CLayer* layer = Layer_FindById(room, only->layer);
            if (!layer || !layer->visible) return;
            Layer_ApplyShader(layer->shader);
            Layer_RunScript(layer->id, layer->beginScript, type, number);
            if (!only->deactivated && Drawable(only) && only->object && only->object->HasEvent(type, number))
                Event_Perform(only, only, type, number);
            Layer_RunScript(layer->id, layer->endScript, type, number);
            Layer_ResetShader(layer->shader);
            return;
        }
    }
    Room_PerformPreDrawEvent(view, type, number, false);
}

bool Room_PerformPreDrawEvent(const GrRect& view, int32_t type, int32_t number, bool clearFirst) {
    SetRegion(view);
    if (!CurrentRoom) return false;
    bool cleared = false;
    auto perform = [&](CInstance* i) {
        if (clearFirst && !cleared) {
            GR_Draw_Clear(Window_State.colour);
            cleared = true;
        }
        Event_Perform(i, i, type, number);
    };
    // Asked of the definitions first: instances are walked only where some object handles the event.
    const bool handled = Room_AnyoneHasEvent(type, number);
    if (CurrentRoom->layers.count > 0) {
        for (CLayer* layer = CurrentRoom->layers.last; layer; layer = layer->previous) {
            if (!layer->visible) continue;
            Layer_ApplyShader(layer->shader);
            Layer_RunScript(layer->id, layer->beginScript, type, number);
            for (CLayerElement* e = handled ? layer->first : nullptr; e; e = e->next) {
                if (e->type != kLayerElementInstance) continue;
                CInstance* i = static_cast<CLayerInstanceElement*>(e)->instance;
                if (!i) continue;
                if (i->deactivated) break;
                if (Drawable(i) && i->object && i->object->HasEvent(type, number)) perform(i);
            }
            Layer_RunScript(layer->id, layer->endScript, type, number);
            Layer_ResetShader(layer->shader);
        }
        return cleared;
    }
    for (CInstance* i = handled && Instance_VisibleCount > 0 ? CurrentRoom->active.tail : nullptr; i;) {
        CInstance* previous = i->prev;
        if (Drawable(i) && i->object && i->object->HasEvent(type, number)) perform(i);
        i = previous;
    }
    return cleared;
}

void Room_DrawDepthMerged(const GrRect& view) {
    CRoom* room = CurrentRoom;
    if (!room) return;
    const LiveTile* tiles = room->tiles.items;
    const int32_t tileCount = room->tiles.count;
    int32_t t = 0;
    // With no instance visible none is drawn: the walk is left out.
    CInstance* instance = Instance_VisibleCount > 0 ? room->active.tail : nullptr;
    float particles = ParticleSystem_GetMaxDepth();
    for (;;) {
        while (instance && !Drawable(instance)) instance = instance->prev;
        while (t < tileCount && !tiles[t].visible) ++t;
        const bool haveTile = t < tileCount;
        const bool haveParticles = particles > kParticleLastDepth;
        if (!instance && !haveTile && !haveParticles) break;
        // At equal depths the instance goes first, then the particle systems, then the tile.
        if (haveParticles && (!instance || particles > instance->depth) && (!haveTile || particles >= tiles[t].depth)) {
            GR_SetDrawDepth(std::min(particles, kContentDepthLimit));
            ParticleSystem_DrawAtDepth(particles);
            particles = ParticleSystem_GetNextDepth(particles);
        } else if (instance && (!haveTile || tiles[t].depth <= instance->depth)) {
            CInstance* previous = instance->prev;
            GR_SetDrawDepth(std::min(instance->depth, kContentDepthLimit));
            Room_DrawInstance(instance);
            instance = previous;
        } else {
            DrawTile(tiles[t++], view);
        }
    }
    GraphicsFlush();
}

void Room_DrawInstances() {
    if (!CurrentRoom) return;
    // With no instance visible none is drawn (and the depth the walk would set in 3D mode is set
    // again after it): the walk is left out.
    for (CInstance* i = Instance_VisibleCount > 0 ? CurrentRoom->active.tail : nullptr; i;) {
        CInstance* previous = i->prev;
        if (Graphics3DMode) GR_SetDrawDepth(std::min(i->depth, kContentDepthLimit));
        Room_DrawInstance(i);
        i = previous;
    }
    GraphicsFlush();
}

void Room_DrawInstance(CInstance* instance) {
    // One series for every draw: its handler holds while the instance's object and the definitions
    // are those it was found for, across passes and frames.
    static EventSeries draws(kEventDraw, kDrawEventDraw);
    if (!Drawable(instance) || !instance->object) return;
    if (instance->object->HasEvent(kEventDraw, kDrawEventDraw)) {
        DrawnInstance = instance;
        draws.Perform(instance);
        DrawnInstance = nullptr;
        return;
    }
    CSprite* sprite = Sprite_Get(instance->sprite_index);
    if (!sprite) return;
    DrawnInstance = instance;
    const CInstance& i = *instance;
    if (i.image_xscale == 1.0f && i.image_yscale == 1.0f && i.image_angle == 0.0f && i.image_blend == 0xFFFFFF &&
        i.image_alpha == 1.0f)
        sprite->DrawSimple(int32_t(std::floor(i.image_index)), i.x, i.y);
    else
        sprite->Draw(int32_t(i.image_index), i.x, i.y, i.image_xscale, i.image_yscale, i.image_angle, i.image_blend,
                     i.image_alpha);
    DrawnInstance = nullptr;
}

void AppSurface_DrawToWindow(int32_t surface, float x, float y, float width, float height, bool keepAspect,
                             bool setStates) {
    GraphicsFlush();
    if (!Surface_Find(surface) || Surface_GetTexture(surface) < 0) return;
    const float sw = float(Surface_GetWidth(surface)), sh = float(Surface_GetHeight(surface));
    if (setStates) {
        for (int id : kCopyStates) GR_D3D_ApplyRenderState(id, 0);
    }
    PlaceSurface(sw, sh, keepAspect, &x, &y, &width, &height);
    // Drawn pixel for texel, linear filtering samples texel centres only: the nearest texel is the same
    // colour and much cheaper to fetch on a software rasteriser.
    const bool oneToOne = width == sw && height == sh && x == std::floor(x) && y == std::floor(y);
    const bool interpolation = DrawState.interpolation[0] != 0;
    if (oneToOne) GR_SetInterpolationExt(0, false);
    Surface_DrawStretched(surface, x, y, width, height, 0xFFFFFF, 1.0f);
    GraphicsFlush();
    if (oneToOne) GR_SetInterpolationExt(0, interpolation);
    if (setStates) RenderStateManager::ForceFlushAll();
}
