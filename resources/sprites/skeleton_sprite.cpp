// resources/sprites/skeleton_sprite.cpp: a skeleton state's life: made from the data, posed by engine frames, animations, skins, attachments and bone maps.
#include "resources/sprites/skeleton_sprite.h"

#include <cmath>
#include <cstring>

#include "core/console.h"
#include "graphics/texture_page.h"
#include "graphics/texture_page_entry.h"
#include "graphics/texture_slots.h"
#include "host/skeleton/skeleton.h"
#include "resources/sprites/sprite.h"

// Builds a playable state from shared skeleton data and keeps it in step with engine frames. Init
// makes the skeleton, the animation state and the bounds; the setters then choose animation, skin
// and attachments, and Pose turns a frame number and a placement into bone transforms and fresh
// bounds. The skeleton data is borrowed and shared between states, while the attachments made from
// sprites belong to one state. The hooks connect all this to instances, script maps and the frame
// rate, and must be filled in before events or frame counts are used.
SkeletonHooks Skeleton_Hooks;
uint8_t SkeletonTextSeed = 42;

namespace {

// The listener: an event met while an instance is current becomes its animation event.
void OnAnimationEvent(SkAnimationState*, int32_t track, int32_t kind, const SkEvent* event, int32_t) {
    if (kind != kSkEventNotification || !event) return;
    CInstance* instance = Skeleton_Hooks.currentInstance();
    if (!instance) return;
    const int32_t map = Skeleton_Hooks.mapCreate();
    if (map >= 0) {
        Skeleton_Hooks.mapSetString(map, "name", event->data ? event->data->name.c_str() : "");
        Skeleton_Hooks.mapSetReal(map, "track", track);
        Skeleton_Hooks.mapSetReal(map, "integer", event->intValue);
        Skeleton_Hooks.mapSetReal(map, "float", event->floatValue);
        // An event without a text of its own falls back to the default text in its data.
        const char* text = event->stringValue && *event->stringValue ? event->stringValue
                           : event->data                              ? event->data->stringValue.c_str()
                                                                      : "";
        Skeleton_Hooks.mapSetString(map, "string", text);
    }
    Skeleton_Hooks.animationEvent(instance, map);
    if (map >= 0) Skeleton_Hooks.mapDestroy(map);
}

}  // namespace

// Seconds to engine frames, rounded to the nearest: at a rate of 30, 0.51 seconds is 15.3 and
// gives 15. The rate is read on each call, so the same length can give another count after a rate
// change.
int32_t Skeleton_FramesOf(float seconds) {
    return int32_t(std::floor(double(seconds) * Skeleton_Hooks.frameRate() + 0.5));
}

// Subtracts a running key from each byte in place. The next key is k * (k + 1) cut to eight bits,
// so it depends on seed and position, not on the data: seed 3 gives 3, 12, 156. Run it once per
// buffer, as a second run would subtract again.
void Skeleton_Unscramble(uint8_t* bytes, size_t length, uint8_t seed) {
    uint8_t k = seed;
    for (size_t i = 0; i < length; ++i) {
        bytes[i] = uint8_t(bytes[i] - k);
        k = uint8_t(k * (k + 1));
    }
}

CSkeletonSprite::CSkeletonSprite(const CSkeletonSpriteData* data) {
    if (data && data->skeletonData) Init(data->skeletonData);
}

CSkeletonSprite::~CSkeletonSprite() { Release(); }

// Deletes the animation state before the data it was built on, and drops the created attachments
// after the skeleton whose slots may point to them. The pointers are cleared, so a second call
// does nothing. The skeleton data is not owned and stays.
void CSkeletonSprite::Release() {
    delete state;
    delete stateData;
    delete bounds;
    delete skeleton;
    state = nullptr;
    stateData = nullptr;
    bounds = nullptr;
    skeleton = nullptr;
    created.clear();
    currentAnimation = nullptr;
}

void CSkeletonSprite::Init(const SkSkeletonData* data) {
    Release();
    skeletonData = data;
    if (!data) return;
    skeleton = new SkSkeleton(data);
    // Pose overwrites the root's scale, so the original is kept as the factor for later scales.
    // The data must have at least one bone.
    baseScaleX = data->bones[0].scaleX;
    baseScaleY = data->bones[0].scaleY;
    stateData = new SkAnimationStateData(data);
    state = new SkAnimationState(stateData);
    state->rendererObject = this;
    state->listener = OnAnimationEvent;
    if (!data->animations.empty()) {
        state->SetAnimation(0, &data->animations[0], true);
        frame = 0;
        currentAnimation = &data->animations[0];
    }
    // The skin goes first, so that the setup pose can take its attachments from it.
    if (data->defaultSkin) skeleton->SetSkin(data->defaultSkin);
    skeleton->SetSlotsToSetupPose();
    bounds = new SkBounds();
}

// Moves the animation from the last frame to frame f and places the root bone. If nothing has
// changed and no instance is given, it returns at once and the bounds stay as they were. The force
// argument, or the dirty flag set by SetTrackFrame, makes it do the full work anyway.
void CSkeletonSprite::Pose(int32_t f, float x, float y, float xScale, float yScale, float angle, CInstance* instance,
                           bool force) {
    if (!skeleton) return;
    const float sx = std::fabs(xScale * baseScaleX), sy = std::fabs(yScale * baseScaleY);
    SkBone& root = skeleton->bones[0];
    // A mirror alone changes the pose too, though the scales compared are the magnitudes.
    const bool flipX = xScale * baseScaleX < 0, flipY = yScale * baseScaleY < 0;
    const bool changed = force || dirty || f != frame || x != skeleton->x || y != skeleton->y || sx != root.scaleX ||
                         sy != root.scaleY || angle != root.rotation || flipX != skeleton->flipX ||
                         flipY != skeleton->flipY;
    if (changed) {
        const int32_t l = GetTrackFrames(0);
        if (l > 0 && currentAnimation) {
            int64_t a = int64_t(f) % l, m = int64_t(frame) % l;
            // Going from the last frame to the first counts as one step forward, not a long step
            // back. With 30 frames, 29 to 30 gives m = 29 and a = 0; a becomes 30 and the step is
            // one frame. From 10 to 5 it stays five frames back.
            if (m - a >= l - 1) a += l;
            state->Update(float(double(a - m) / double(l) * double(currentAnimation->duration)));
            state->Apply(skeleton);
        }
        frame = f;
        skeleton->x = x;
        skeleton->y = y;
        skeleton->flipX = flipX;
        skeleton->flipY = flipY;
        // Written after Apply, because the animation may have set the root's own values, which the
        // caller's placement must replace.
        root.scaleX = sx;
        root.scaleY = sy;
        root.rotation = angle;
        dirty = false;
    } else if (!instance) {
        return;
    }
    // Runs between applying the animation and computing the world transforms, so bone values
    // changed by the instance reach both the drawing and the bounds.
    if (instance) Skeleton_Hooks.animationUpdate(instance);
    skeleton->UpdateWorldTransform();
    bounds->Update(*skeleton, true);
}

void CSkeletonSprite::SetAnimation(const char* name, int32_t track) {
    if (!skeletonData || !state) return;
    const SkAnimation* a = nullptr;
    if (!name) {
        // A null name means the first animation, and only on track 0.
        if (track != 0 || skeletonData->animations.empty()) return;
        a = &skeletonData->animations[0];
    } else {
        a = skeletonData->FindAnimation(name);
    }
    if (!a) return;
    // Pose measures its steps on track 0 alone, so its frame count restarts with that track and
    // other tracks leave it as it is.
    if (track == 0) {
        frame = 0;
        currentAnimation = a;
    }
    state->SetAnimation(track, a, true);
}

void CSkeletonSprite::ClearTrack(int32_t track) {
    if (state && track >= 0 && size_t(track) < state->tracks.size()) state->ClearTrack(track);
}

void CSkeletonSprite::SetMix(const char* from, const char* to, float duration) {
    if (stateData && from && to) stateData->SetMixByName(from, to, duration);
}

void CSkeletonSprite::SetSkin(const char* name) {
    if (!skeleton) return;
    if (!name) {
        if (skeletonData->defaultSkin) skeleton->SetSkin(skeletonData->defaultSkin);
    } else {
        skeleton->SetSkinByName(name);
    }
    // Also discards attachments set by hand, so SetAttachment has to come after a skin change.
    skeleton->SetSlotsToSetupPose();
}

// With duplicate names the one created first wins. The pointer stays good while the list grows,
// since the list holds owning pointers and not the attachments themselves.
const SkAttachment* CSkeletonSprite::FindCreated(const std::string& name) const {
    for (const Created& c : created) {
        if (c.attachment->name == name) return c.attachment.get();
    }
    return nullptr;
}

// A null name empties the slot. Otherwise the current skin is searched first, then the other skins
// in order, then the attachments made from sprites; createdOnly skips the skins. An unknown slot
// or name changes nothing.
void CSkeletonSprite::SetAttachment(const char* slotName, const char* name, bool createdOnly) {
    if (!skeleton || !slotName) return;
    const int32_t slot = skeletonData->FindSlot(slotName);
    if (slot < 0) return;
    if (!name) {
        skeleton->slots[size_t(slot)].attachment = nullptr;
        return;
    }
    const SkAttachment* found = nullptr;
    if (!createdOnly) {
        if (skeleton->skin) found = skeleton->skin->Find(slot, name);
        for (size_t i = 0; !found && i < skeletonData->skins.size(); ++i) {
            if (skeletonData->skins[i].get() != skeleton->skin) found = skeletonData->skins[i]->Find(slot, name);
        }
    }
    if (!found) found = FindCreated(name);
    if (found) skeleton->slots[size_t(slot)].attachment = found;
}

// Only checks that the name can be found in some skin for the slot or among the created
// attachments. The answer is the caller's own pointer, not a stored text.
const char* CSkeletonSprite::FindAttachment(const char* slotName, const char* name) const {
    if (!skeletonData || !slotName || !name) return nullptr;
    const int32_t slot = skeletonData->FindSlot(slotName);
    if (slot >= 0) {
        for (const auto& skin : skeletonData->skins) {
            if (skin->Find(slot, name)) return name;
        }
    }
    return FindCreated(name) ? name : nullptr;
}

// Makes a region attachment from one sprite frame and stores it under the name; no slot shows it
// until SetAttachment is called. The frame wraps both ways, so -1 of four frames is 3. A sprite
// without entries is reported, a frame without a usable page is passed over silently.
void CSkeletonSprite::CreateAttachmentFromSprite(const char* name, CSprite* sprite, int32_t f, float xOrigin,
                                                 float yOrigin, float xScale, float yScale, float rotation) {
    if (!skeletonData || !name || !sprite) return;
    if (!sprite->entries || sprite->frameCount <= 0 || sprite->entryCount <= 0) {
        OutputConsole->Output("ERROR: Sprite '%s' is not valid for use as an attachment\n",
                              sprite->name ? sprite->name : "");
        return;
    }
    int32_t k = f % sprite->frameCount;
    if (k < 0) k += sprite->frameCount;
    const TexturePageEntry* e = k < sprite->entryCount ? sprite->entries[k] : nullptr;
    TexturePage* page = e ? GR_Texture_GetPage(e->texture) : nullptr;
    if (!e || !page || page->width <= 0 || page->height <= 0) return;
    const float W = float(page->width), H = float(page->height);
    // The region is given in fractions of the page: x = 128 on a page 512 wide is 0.25. The width
    // and height checks above keep these divisions from zero.
    auto atlas = std::unique_ptr<SkAtlas>(SkAtlas_MakeSingle(
        sprite->name, e->texture, page->width, page->height, name, float(e->x) / W, float(e->y) / H,
        float(e->x + e->width) / W, float(e->y + e->height) / H, e->width, e->height));
    auto att = std::make_unique<SkAttachment>();
    att->kind = kSkRegion;
    att->name = name;
    att->path = name;
    att->region = atlas->regions[0].get();
    att->x = xOrigin - float(e->xOffset);
    att->y = yOrigin - float(e->yOffset);
    att->scaleX = xScale;
    att->scaleY = yScale;
    att->rotation = rotation;
    att->width = e->width;
    att->height = e->height;
    // Must follow the assignments above, since the corner offsets are worked out from them.
    SkAttachment_UpdateOffset(att.get());
    // The atlas is stored with the attachment because the attachment's region points into it.
    created.push_back({std::move(att), std::move(atlas), e->texture});
}

// Gives an empty text instead of null, which lets ChooseSkin build a string from it unchecked.
const char* CSkeletonSprite::GetSkinName() const {
    return skeleton && skeleton->skin ? skeleton->skin->name.c_str() : "";
}

const char* CSkeletonSprite::GetAnimationName(int32_t track) const {
    const SkTrackEntry* e = state ? state->Current(track) : nullptr;
    return e && e->animation ? e->animation->name.c_str() : "";
}

const char* CSkeletonSprite::GetAttachmentName(const char* slotName) const {
    if (!skeleton || !slotName) return "";
    const int32_t slot = skeletonData->FindSlot(slotName);
    if (slot < 0) return "";
    const SkAttachment* a = skeleton->slots[size_t(slot)].attachment;
    return a ? a->name.c_str() : "";
}

float CSkeletonSprite::GetAnimationDuration(const char* name) const {
    const SkAnimation* a = skeletonData && name ? skeletonData->FindAnimation(name) : nullptr;
    if (!a) {
        if (skeletonData) DebugConsole->Output("WARNING: Could not find animation \"%s\"\n", name ? name : "");
        return 0;
    }
    return a->duration;
}

int32_t CSkeletonSprite::GetAnimationFrames(const char* name) const {
    const SkAnimation* a = skeletonData && name ? skeletonData->FindAnimation(name) : nullptr;
    if (!a) {
        if (skeletonData) DebugConsole->Output("WARNING: Could not find animation \"%s\"\n", name ? name : "");
        return 0;
    }
    return Skeleton_FramesOf(a->duration);
}

int32_t CSkeletonSprite::GetTrackFrames(int32_t track) const {
    const SkTrackEntry* e = state ? state->Current(track) : nullptr;
    return e && e->animation ? Skeleton_FramesOf(e->animation->duration) : 0;
}

// Wraps the track's running time into one loop: 2.5 seconds at rate 30 is 75, and with a span of
// 30 frames the answer is 15. A negative time counts back from the end.
int32_t CSkeletonSprite::GetTrackFrame(int32_t track) const {
    const SkTrackEntry* e = state ? state->Current(track) : nullptr;
    const double rate = Skeleton_Hooks.frameRate();
    if (!e || !e->animation || rate <= 0) return 0;
    const double span = double(e->animation->duration) * rate;
    if (span <= 0) return 0;
    double f = std::fmod(double(e->time) * rate, span);
    if (f < 0) f += span;
    return int32_t(f);
}

// Wraps the frame into the loop and stores it as seconds: -5 in a span of 30 becomes 25, so 25/30
// at rate 30. Setting lastTime as well leaves no stretch between the old and new position, and
// dirty makes the next Pose apply it.
void CSkeletonSprite::SetTrackFrame(int32_t track, int32_t f) {
    SkTrackEntry* e = state ? state->Current(track) : nullptr;
    const double rate = Skeleton_Hooks.frameRate();
    if (!e || !e->animation || rate <= 0) return;
    const double span = double(e->animation->duration) * rate;
    double wrapped = span > 0 ? std::fmod(double(f), span) : 0;
    if (wrapped < 0) wrapped += span;
    e->time = float(wrapped / rate);
    e->lastTime = e->time;
    dirty = true;
}

namespace {

// The keys a bone map holds, in the order they are written.
struct BoneField {
    const char* key;
    float SkBoneData::*data;
    // Null for a key that only the shared data has, such as length; the bone state functions pass
    // over it.
    float SkBone::*state;
};
constexpr BoneField kBoneFields[] = {
    {"length", &SkBoneData::length, nullptr},      {"x", &SkBoneData::x, &SkBone::x},
    {"y", &SkBoneData::y, &SkBone::y},             {"angle", &SkBoneData::rotation, &SkBone::rotation},
    {"xscale", &SkBoneData::scaleX, &SkBone::scaleX}, {"yscale", &SkBoneData::scaleY, &SkBone::scaleY},
};

}  // namespace

// Reads the shared setup values, not the current pose. The map is cleared first, and a root bone
// gets no parent key.
bool CSkeletonSprite::GetBoneData(const char* boneName, int32_t map) const {
    const int32_t bone = skeletonData && boneName ? skeletonData->FindBone(boneName) : -1;
    if (bone < 0 || !Skeleton_Hooks.mapExists(map)) return false;
    const SkBoneData& d = skeletonData->bones[size_t(bone)];
    Skeleton_Hooks.mapClear(map);
    for (const BoneField& f : kBoneFields) Skeleton_Hooks.mapSetReal(map, f.key, double(d.*f.data));
    if (d.parent >= 0) Skeleton_Hooks.mapSetString(map, "parent", skeletonData->bones[size_t(d.parent)].name.c_str());
    return true;
}

bool CSkeletonSprite::SetBoneData(const char* boneName, int32_t map) {
    const int32_t bone = skeletonData && boneName ? skeletonData->FindBone(boneName) : -1;
    if (bone < 0 || !Skeleton_Hooks.mapExists(map)) return false;
    // The data is shared by every state of the sprite, as the setup pose is.
    SkBoneData& d = const_cast<SkBoneData&>(skeletonData->bones[size_t(bone)]);
    // Keys missing from the map leave their values alone, so a map may hold just the ones to
    // change.
    for (const BoneField& f : kBoneFields) {
        double v = 0;
        if (Skeleton_Hooks.mapGetReal(map, f.key, &v)) d.*f.data = float(v);
    }
    return true;
}

// Reports the local values and the world values left by the last transform update. The bone index
// comes from the shared data and fits the skeleton as well, since both list the bones in the same
// order.
bool CSkeletonSprite::GetBoneState(const char* boneName, int32_t map) const {
    const int32_t bone = skeleton && boneName ? skeletonData->FindBone(boneName) : -1;
    if (bone < 0 || !Skeleton_Hooks.mapExists(map)) return false;
    const SkBone& b = skeleton->bones[size_t(bone)];
    Skeleton_Hooks.mapClear(map);
    for (const BoneField& f : kBoneFields) {
        if (f.state) Skeleton_Hooks.mapSetReal(map, f.key, double(b.*f.state));
    }
    Skeleton_Hooks.mapSetReal(map, "worldX", b.worldX);
    Skeleton_Hooks.mapSetReal(map, "worldY", b.worldY);
    Skeleton_Hooks.mapSetReal(map, "worldAngleX", b.WorldRotationX());
    Skeleton_Hooks.mapSetReal(map, "worldAngleY", b.WorldRotationY());
    Skeleton_Hooks.mapSetReal(map, "worldScaleX", b.WorldScaleX());
    Skeleton_Hooks.mapSetReal(map, "worldScaleY", b.WorldScaleY());
    Skeleton_Hooks.mapSetReal(map, "appliedAngle", b.rotation);
    Skeleton_Hooks.mapSetReal(map, "worldSignX", b.a < 0 ? -1.0 : 1.0);
    Skeleton_Hooks.mapSetReal(map, "worldSignY", b.d < 0 ? -1.0 : 1.0);
    if (b.parent >= 0) Skeleton_Hooks.mapSetString(map, "parent", skeletonData->bones[size_t(b.parent)].name.c_str());
    return true;
}

// Changes only local values; the world values follow at the next transform update. An animation
// applied later may overwrite them, so the animation update that Pose runs is the place where they
// last until the draw.
bool CSkeletonSprite::SetBoneState(const char* boneName, int32_t map) {
    const int32_t bone = skeleton && boneName ? skeletonData->FindBone(boneName) : -1;
    if (bone < 0 || !Skeleton_Hooks.mapExists(map)) return false;
    SkBone& b = skeleton->bones[size_t(bone)];
    for (const BoneField& f : kBoneFields) {
        double v = 0;
        if (f.state && Skeleton_Hooks.mapGetReal(map, f.key, &v)) b.*f.state = float(v);
    }
    return true;
}

// Rebuilds this state from the other's data and carries over the animation of track 0, the skin,
// the created attachments, the slots and the placement. Each step relies on the earlier ones: the
// skin resets the slots, and created attachments must exist before a slot can name them.
void CSkeletonSprite::CopyFrom(const CSkeletonSprite& other) {
    Init(other.skeletonData);
    if (!skeleton || !other.skeleton) return;
    const SkTrackEntry* e = other.state ? other.state->Current(0) : nullptr;
    if (e && e->animation) SetAnimation(e->animation->name.c_str(), 0);
    SetSkin(other.skeleton->skin ? other.skeleton->skin->name.c_str() : "");
    for (const Created& c : other.created) {
        auto atlas = std::unique_ptr<SkAtlas>(SkAtlas_MakeSingle(
            c.atlas->pages[0]->name.c_str(), c.textureSlot, c.atlas->pages[0]->width, c.atlas->pages[0]->height,
            c.attachment->name.c_str(), c.atlas->regions[0]->u, c.atlas->regions[0]->v, c.atlas->regions[0]->u2,
            c.atlas->regions[0]->v2, c.atlas->regions[0]->width, c.atlas->regions[0]->height));
        auto att = std::make_unique<SkAttachment>(*c.attachment);
        // The copied attachment still points to the other state's atlas, so it is turned to the
        // new one, which lives as long as it does.
        att->region = atlas->regions[0].get();
        created.push_back({std::move(att), std::move(atlas), c.textureSlot});
    }
    for (size_t i = 0; i < skeletonData->slots.size(); ++i) {
        const SkAttachment* a = other.skeleton->slots[i].attachment;
        if (a) SetAttachment(skeletonData->slots[i].name.c_str(), a->name.c_str(), false);
    }
    drawCollision = other.drawCollision;
    const SkBone& root = other.skeleton->bones[0];
    // Pose multiplies by the base scale, so it is divided out first: a root scale of 3 with base 2
    // gives 1.5, which Pose turns back into 3. The root holds magnitudes, so a flip puts the minus
    // sign back.
    const float sx = baseScaleX != 0 ? root.scaleX / baseScaleX : 0, sy = baseScaleY != 0 ? root.scaleY / baseScaleY : 0;
    // Forced, because a placement equal to the fresh one would otherwise return early and leave
    // the new bounds unfilled.
    Pose(other.frame, other.skeleton->x, other.skeleton->y, other.skeleton->flipX ? -sx : sx,
         other.skeleton->flipY ? -sy : sy, root.rotation, nullptr, true);
    dirty = false;
}
