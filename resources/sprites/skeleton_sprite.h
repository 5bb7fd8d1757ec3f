// resources/sprites/skeleton_sprite.h: skeleton sprites: the data a kind-2 sprite owns (CSkeletonSpriteData) and one live animation state (CSkeletonSprite).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CInstance;
class CSprite;
class CSkeletonSprite;
struct SpriteRect;
struct SkAtlas;
struct SkSkeletonData;
struct SkSkeleton;
struct SkBounds;
struct SkAnimation;
struct SkAnimationState;
struct SkAnimationStateData;
struct SkAttachment;

// What skeleton sprites need of the layers above: the instance being drawn or tested, its state and
// events, the game frame rate and the data structures. Filled at start-up; until then there is no
// current instance, a rate of 30 and no map or list.
struct SkeletonHooks {
    CInstance* (*currentInstance)() = [] { return static_cast<CInstance*>(nullptr); };
    CSkeletonSprite* (*stateOf)(CInstance*) = [](CInstance*) { return static_cast<CSkeletonSprite*>(nullptr); };
    // Other event 58 (animation update) of the instance with itself as other.
    void (*animationUpdate)(CInstance*) = [](CInstance*) {};
    // Other event 59 (animation event) with event_data set to the map for its length.
    void (*animationEvent)(CInstance*, int32_t map) = [](CInstance*, int32_t) {};
    double (*frameRate)() = [] { return 30.0; };
    int32_t (*mapCreate)() = [] { return -1; };
    void (*mapDestroy)(int32_t) = [](int32_t) {};
    bool (*mapExists)(int32_t) = [](int32_t) { return false; };
    void (*mapClear)(int32_t) = [](int32_t) {};
    void (*mapSetReal)(int32_t, const char*, double) = [](int32_t, const char*, double) {};
    void (*mapSetString)(int32_t, const char*, const char*) = [](int32_t, const char*, const char*) {};
    bool (*mapGetReal)(int32_t, const char*, double*) = [](int32_t, const char*, double*) { return false; };
    bool (*listExists)(int32_t) = [](int32_t) { return false; };
    void (*listAddReal)(int32_t, double) = [](int32_t, double) {};
    void (*listAddString)(int32_t, const char*) = [](int32_t, const char*) {};
};
extern SkeletonHooks Skeleton_Hooks;

// Frames of an animation of `seconds` at the game frame rate: floor(seconds x rate + 0.5).
int32_t Skeleton_FramesOf(float seconds);
// The key's first byte when a skeleton sprite's chunk texts are unscrambled (in place); the tool that
// writes skeleton chunk data scrambles with the same byte.
extern uint8_t SkeletonTextSeed;
void Skeleton_Unscramble(uint8_t* bytes, size_t length, uint8_t seed);

class CSkeletonSpriteData {
public:
    CSkeletonSpriteData() = default;
    ~CSkeletonSpriteData();
    CSkeletonSpriteData(const CSkeletonSpriteData&) = delete;
    CSkeletonSpriteData& operator=(const CSkeletonSpriteData&) = delete;

    // The texts are copied before they are unscrambled; the picture is decoded for the atlas page.
    bool FromChunk(const uint8_t* data, uint32_t jsonLength, uint32_t atlasLength, uint32_t pngLength,
                   int32_t pageWidth, int32_t pageHeight);
    bool FromFile(const char* path);
    bool LoadFiles(const char* baseName, const char* directory);
    bool IsValid() const { return atlas && skeletonData; }

    void DrawFrame(int32_t frame, float x, float y, float xScale, float yScale, float angle, uint32_t colour,
                   float alpha);
    // Null names mean "not given".
    void DrawSkeleton(const char* animation, const char* skin, int32_t frame, float x, float y, float xScale,
                      float yScale, float angle, uint32_t colour, float alpha, CInstance* instance);
    void DrawSkeletonTime(const char* animation, const char* skin, float time, float x, float y, float xScale,
                          float yScale, float angle, uint32_t colour, float alpha);
    void DrawSkeletonInstance(CSkeletonSprite* state, const char* animation, const char* skin, int32_t frame, float x,
                              float y, float xScale, float yScale, float angle, uint32_t colour, float alpha);
    void DrawSkeletonCollision(const char* animation, int32_t frame, float x, float y, float xScale, float yScale,
                               float angle);

    SkAtlas* atlas = nullptr;
    SkSkeletonData* skeletonData = nullptr;
};

class CSkeletonSprite {
public:
    explicit CSkeletonSprite(const CSkeletonSpriteData* data);
    ~CSkeletonSprite();
    CSkeletonSprite(const CSkeletonSprite&) = delete;
    CSkeletonSprite& operator=(const CSkeletonSprite&) = delete;

    void Init(const SkSkeletonData* data);
    void CopyFrom(const CSkeletonSprite& other);
    void Pose(int32_t frame, float x, float y, float xScale, float yScale, float angle, CInstance* instance,
              bool force = false);
    // Null names: the first animation (track 0), the default skin, a cleared attachment.
    void SetAnimation(const char* name, int32_t track);
    void SetAnimationTrack0(const char* name) { SetAnimation(name, 0); }
    void ClearTrack(int32_t track);
    void SetMix(const char* from, const char* to, float duration);
    void SetSkin(const char* name);
    void SetAttachment(const char* slot, const char* name, bool createdOnly);
    const char* FindAttachment(const char* slot, const char* name) const;
    void CreateAttachmentFromSprite(const char* name, CSprite* sprite, int32_t frame, float xOrigin, float yOrigin,
                                    float xScale, float yScale, float rotation);
    const char* GetSkinName() const;
    const char* GetAnimationName(int32_t track) const;
    const char* GetAttachmentName(const char* slot) const;
    float GetAnimationDuration(const char* name) const;
    int32_t GetAnimationFrames(const char* name) const;
    int32_t GetTrackFrames(int32_t track) const;
    int32_t GetTrackFrame(int32_t track) const;
    void SetTrackFrame(int32_t track, int32_t frame);
    bool GetBoneData(const char* bone, int32_t map) const;
    bool SetBoneData(const char* bone, int32_t map);
    bool GetBoneState(const char* bone, int32_t map) const;
    bool SetBoneState(const char* bone, int32_t map);

    // Drawing, bounds and collision (skeleton_draw.cpp).
    void DrawSlots(uint32_t colour, float alpha);
    void DrawOutline();
    bool GetBoundingBox(SpriteRect* rect, int32_t frame, float x, float y, float xScale, float yScale, float angle);
    bool GetMinMax(float* minX, float* minY, float* maxX, float* maxY);
    int32_t GetBoundsCount();
    bool GetBound(int32_t index, const char** name, int32_t* count, std::vector<float>* vertices);
    bool CollidePoint(int32_t frame, float x, float y, float xScale, float yScale, float angle, float px, float py);
    bool CollideSegment(int32_t frame, float x, float y, float xScale, float yScale, float angle, float x1, float y1,
                        float x2, float y2);
    bool CollideRectangle(int32_t frame, float x, float y, float xScale, float yScale, float angle, float x1,
                          float y1, float x2, float y2);
    bool CollideEllipse(int32_t frame, float x, float y, float xScale, float yScale, float angle,
                        const SpriteRect& rect);
    bool CollideSprite(int32_t frame, float x, float y, float xScale, float yScale, float angle, CSprite* sprite,
                       const SpriteRect& rect, int32_t spriteFrame, float spriteX, float spriteY, float spriteXScale,
                       float spriteYScale, float spriteAngle);
    bool CollideSkeleton(int32_t frame, float x, float y, float xScale, float yScale, float angle,
                         CSkeletonSprite* other, int32_t otherFrame, float otherX, float otherY, float otherXScale,
                         float otherYScale, float otherAngle);

    int32_t frame = 0;
    bool drawCollision = false;
    bool dirty = false;
    float baseScaleX = 1, baseScaleY = 1;
    struct Created {
        std::unique_ptr<SkAttachment> attachment;
        std::unique_ptr<SkAtlas> atlas;
        int32_t textureSlot;
    };
    std::vector<Created> created;
    SkSkeleton* skeleton = nullptr;
    SkBounds* bounds = nullptr;
    const SkAnimation* currentAnimation = nullptr;
    SkAnimationState* state = nullptr;
    SkAnimationStateData* stateData = nullptr;
    const SkSkeletonData* skeletonData = nullptr;

private:
    void Release();
    const SkAttachment* FindCreated(const std::string& name) const;
};
