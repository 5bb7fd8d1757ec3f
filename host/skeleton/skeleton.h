// host/skeleton/skeleton.h: the skeletal-animation runtime: atlases, skeleton data read from JSON, posed skeletons, animation state with mixing and events, and bounds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Angles are degrees, counter-clockwise in the skeleton's own y-up space; with the y-down switch on
// the posed skeleton is mirrored vertically so that it stands upright on a y-down screen.

// ---- Atlas ---------------------------------------------------------------------------------------

struct SkAtlasPage {
    std::string name;
    int32_t width = 0, height = 0;
    int32_t textureSlot = -1;  // the renderer object: a texture slot of the engine, -1 none
};

struct SkAtlasRegion {
    std::string name;
    SkAtlasPage* page = nullptr;
    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t originalWidth = 0, originalHeight = 0, offsetX = 0, offsetY = 0;
    bool rotate = false;
    float u = 0, v = 0, u2 = 0, v2 = 0;
};

// Page textures: made when a page is read, released with the atlas.
struct SkAtlasPageHooks {
    void (*create)(SkAtlasPage* page, const char* path) = [](SkAtlasPage*, const char*) {};
    void (*dispose)(SkAtlasPage* page) = [](SkAtlasPage*) {};
};

struct SkAtlas {
    std::vector<std::unique_ptr<SkAtlasPage>> pages;
    std::vector<std::unique_ptr<SkAtlasRegion>> regions;
    SkAtlasPageHooks hooks;
    ~SkAtlas();
    const SkAtlasRegion* FindRegion(const std::string& name) const;
};

// Null with *error set for text that is not an atlas. The hooks are called for each page read.
SkAtlas* SkAtlas_Read(const char* text, size_t length, const char* directory, const SkAtlasPageHooks& hooks,
                      std::string* error);
// A one-page, one-region atlas over a texture made elsewhere; its hooks release nothing.
SkAtlas* SkAtlas_MakeSingle(const char* pageName, int32_t textureSlot, int32_t pageWidth, int32_t pageHeight,
                            const char* regionName, float u, float v, float u2, float v2, int32_t width,
                            int32_t height);

// ---- Skeleton data -------------------------------------------------------------------------------

struct SkBoneData {
    std::string name;
    int32_t parent = -1;
    float length = 0, x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

struct SkSlotData {
    std::string name;
    int32_t bone = 0;
    float r = 1, g = 1, b = 1, a = 1;
    std::string attachment;  // setup attachment, empty for none
};

enum SkAttachmentKind : int32_t { kSkRegion = 0, kSkBoundingBox = 1, kSkMesh = 2 };

struct SkAttachment {
    SkAttachmentKind kind = kSkRegion;
    std::string name, path;
    // Region.
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
    float offset[8] = {};  // corners in bone space: bottom left, top left, top right, bottom right
    float uvs[8] = {};
    const SkAtlasRegion* region = nullptr;
    // Bounding box and mesh: bone-space x, y pairs; meshes also carry texture coordinates and triangles.
    // A weighted attachment leaves `vertices` empty: each vertex lists its bones in `weightBones` (a count,
    // then that many bone indices) and, for each of those bones, x, y and weight in `weights`.
    std::vector<float> vertices;
    std::vector<int32_t> weightBones;
    std::vector<float> weights;
    int32_t vertexCount = 0;
    std::vector<float> meshUvs;
    std::vector<uint16_t> triangles;
};

// Offsets and texture coordinates of a region attachment from its placement and region.
void SkAttachment_UpdateOffset(SkAttachment* region);
// How many floats SkAttachment_WorldVertices writes: 8 for a region, two a vertex otherwise.
size_t SkAttachment_WorldLength(const SkAttachment& attachment);

struct SkSkinEntry {
    int32_t slot;
    std::unique_ptr<SkAttachment> attachment;
};

struct SkSkin {
    std::string name;
    std::vector<SkSkinEntry> entries;
    const SkAttachment* Find(int32_t slot, const std::string& name) const;
    // Adds (or replaces) an attachment for a slot; the skin owns it.
    SkAttachment* Add(int32_t slot, std::unique_ptr<SkAttachment> attachment);
};

struct SkEventData {
    std::string name;
    int32_t intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

enum SkTimelineKind : int32_t {
    kSkRotate = 0, kSkTranslate = 1, kSkScale = 2, kSkAttachmentKeys = 3, kSkColour = 4, kSkEvents = 5,
};

// How a key eases into the next: straight, held until the next key, or along a cubic curve from (0, 0) to
// (1, 1) whose two control points the key carries.
enum SkCurveKind : uint8_t { kSkLinear = 0, kSkStepped = 1, kSkBezier = 2 };

// Keys sorted by time; `values` holds `stride` numbers a key and `curves` four control values a key.
struct SkTimeline {
    SkTimelineKind kind = kSkRotate;
    int32_t target = 0;  // bone or slot index
    int32_t stride = 1;
    std::vector<float> times;
    std::vector<float> values;
    std::vector<uint8_t> curveKinds;
    std::vector<float> curves;
    std::vector<std::string> names;  // attachment keys: the name, empty to clear
    std::vector<int32_t> events;     // event keys: the event data index
    std::vector<int32_t> eventInts;
    std::vector<float> eventFloats;
    std::vector<std::string> eventStrings;
};

struct SkAnimation {
    std::string name;
    float duration = 0;
    std::vector<SkTimeline> timelines;
};

struct SkSkeletonData {
    std::vector<SkBoneData> bones;
    std::vector<SkSlotData> slots;
    std::vector<std::unique_ptr<SkSkin>> skins;
    SkSkin* defaultSkin = nullptr;
    std::vector<SkEventData> events;
    std::vector<SkAnimation> animations;

    int32_t FindBone(const std::string& name) const;
    int32_t FindSlot(const std::string& name) const;
    SkSkin* FindSkin(const std::string& name) const;
    const SkAnimation* FindAnimation(const std::string& name) const;
};

// Null with *error set when the text is not a skeleton or names a region the atlas lacks.
SkSkeletonData* SkSkeletonData_ReadJson(const char* text, size_t length, const SkAtlas* atlas, std::string* error);

// ---- Back end --------------------------------------------------------------------------------------

// The readers behind the runtime: json-c's, or the null one that reads nothing.
struct SkBackend {
    SkAtlas* (*readAtlas)(const char*, size_t, const char*, const SkAtlasPageHooks&, std::string*);
    SkSkeletonData* (*readJson)(const char*, size_t, const SkAtlas*, std::string*);
};
extern const SkBackend kSkJsonBackend;
extern const SkBackend kSkNullBackend;
extern const SkBackend* SkActiveBackend;
// Errors of the runtime; the engine points it at its console.
extern void (*SkReportError)(const char* message);

// ---- Posed skeleton --------------------------------------------------------------------------------

struct SkBone {
    const SkBoneData* data = nullptr;
    int32_t parent = -1;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
    // World transform: (wx, wy) = (a lx + b ly + worldX, c lx + d ly + worldY).
    float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;
    float WorldRotationX() const;
    float WorldRotationY() const;
    float WorldScaleX() const;
    float WorldScaleY() const;
};

struct SkSlot {
    const SkSlotData* data = nullptr;
    int32_t bone = 0;
    float r = 1, g = 1, b = 1, a = 1;
    const SkAttachment* attachment = nullptr;
};

struct SkSkeleton {
    const SkSkeletonData* data = nullptr;
    std::vector<SkBone> bones;
    std::vector<SkSlot> slots;
    std::vector<int32_t> drawOrder;  // slot indices
    const SkSkin* skin = nullptr;
    float x = 0, y = 0;
    bool flipX = false, flipY = false;
    float r = 1, g = 1, b = 1, a = 1;

    explicit SkSkeleton(const SkSkeletonData* data);
    void SetBonesToSetupPose();
    void SetSlotsToSetupPose();
    void UpdateWorldTransform();
    // False, with nothing changed, for a name no skin has.
    bool SetSkinByName(const std::string& name);
    void SetSkin(const SkSkin* newSkin);
    // The attachment of that name for the slot in the current skin, else the default skin.
    const SkAttachment* GetAttachment(int32_t slot, const std::string& name) const;
};

// The y-down switch of every pose that follows.
extern bool SkYDown;

// World positions of a region's four corners (x, y pairs in corner order) or a mesh's or bounding
// box's vertices, through the slot's bone.
void SkAttachment_WorldVertices(const SkAttachment& attachment, const SkSkeleton& skeleton, const SkSlot& slot,
                                float* out);

// ---- Animation state -------------------------------------------------------------------------------

struct SkEvent {
    const SkEventData* data;
    float time;
    int32_t intValue;
    float floatValue;
    const char* stringValue;
};

struct SkTrackEntry {
    const SkAnimation* animation = nullptr;
    bool loop = true;
    float time = 0, lastTime = -1;
    float mixTime = 0, mixDuration = 0;
    std::unique_ptr<SkTrackEntry> previous;  // the animation being mixed out
};

constexpr int32_t kSkEventNotification = 3;

struct SkAnimationStateData {
    const SkSkeletonData* data;
    float defaultMix = 0;
    struct Mix {
        const SkAnimation* from;
        const SkAnimation* to;
        float duration;
    };
    std::vector<Mix> mixes;
    explicit SkAnimationStateData(const SkSkeletonData* d) : data(d) {}
    // False when either name is unknown.
    bool SetMixByName(const std::string& from, const std::string& to, float duration);
    float GetMix(const SkAnimation* from, const SkAnimation* to) const;
};

struct SkAnimationState {
    const SkAnimationStateData* data;
    std::vector<std::unique_ptr<SkTrackEntry>> tracks;
    void* rendererObject = nullptr;
    // Called for each event met: (state, track, notification kind, event, loop count).
    void (*listener)(SkAnimationState*, int32_t, int32_t, const SkEvent*, int32_t) = nullptr;

    explicit SkAnimationState(const SkAnimationStateData* d) : data(d) {}
    SkTrackEntry* SetAnimation(int32_t track, const SkAnimation* animation, bool loop);
    void ClearTrack(int32_t track);
    SkTrackEntry* Current(int32_t track) const;
    // Advances every track; events between the old and new times fire on the next Apply.
    void Update(float delta);
    void Apply(SkSkeleton* skeleton);
};

// Poses the skeleton with one animation at a time, mixed with the pose it finds by alpha.
void SkAnimation_Apply(const SkAnimation& animation, SkSkeleton* skeleton, float time, bool loop, float alpha);

// ---- Bounds ----------------------------------------------------------------------------------------

struct SkBounds {
    std::vector<std::vector<float>> polygons;  // x, y pairs in world space
    std::vector<const SkAttachment*> boxes;    // the bounding-box attachment of each polygon
    float minX = 0, minY = 0, maxX = 0, maxY = 0;

    void Update(const SkSkeleton& skeleton, bool updateBox);
    // The polygon containing the point, or -1.
    int32_t ContainsPoint(float x, float y) const;
    // The polygon the segment crosses, or -1.
    int32_t IntersectsSegment(float x1, float y1, float x2, float y2) const;
};
