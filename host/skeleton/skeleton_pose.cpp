// host/skeleton/skeleton_pose.cpp: skins, look-ups by name, a posed skeleton's bones and slots, world transforms and attachment vertices.
#include <cmath>

#include "host/skeleton/skeleton.h"

namespace {

constexpr float kRadians = 3.14159265358979f / 180.0f;

}  // namespace

// Read on every UpdateWorldTransform, so a change shows only once a skeleton's transforms are
// computed again.
bool SkYDown = false;

// Matches the name stored in the attachment, which its JSON "name" may have set, not the key it
// was listed under.
const SkAttachment* SkSkin::Find(int32_t slot, const std::string& name) const {
    for (const SkSkinEntry& e : entries) {
        if (e.slot == slot && e.attachment->name == name) return e.attachment.get();
    }
    return nullptr;
}

SkAttachment* SkSkin::Add(int32_t slot, std::unique_ptr<SkAttachment> attachment) {
    for (SkSkinEntry& e : entries) {
        if (e.slot == slot && e.attachment->name == attachment->name) {
            // Destroys the attachment held before, so a slot still pointing at it would dangle.
            // The returned pointer survives later additions, as the entries own their attachments
            // through unique_ptr.
            e.attachment = std::move(attachment);
            return e.attachment.get();
        }
    }
    entries.push_back({slot, std::move(attachment)});
    return entries.back().attachment.get();
}

// Returns the first match, so a later bone of the same name is out of reach by name.
int32_t SkSkeletonData::FindBone(const std::string& name) const {
    for (size_t i = 0; i < bones.size(); ++i) {
        if (bones[i].name == name) return int32_t(i);
    }
    return -1;
}

int32_t SkSkeletonData::FindSlot(const std::string& name) const {
    for (size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].name == name) return int32_t(i);
    }
    return -1;
}

SkSkin* SkSkeletonData::FindSkin(const std::string& name) const {
    for (const auto& s : skins) {
        if (s->name == name) return s.get();
    }
    return nullptr;
}

// Points into the animations vector, so adding an animation may invalidate it.
const SkAnimation* SkSkeletonData::FindAnimation(const std::string& name) const {
    for (const SkAnimation& a : animations) {
        if (a.name == name) return &a;
    }
    return nullptr;
}

// Scales and turns the corners about the region's centre, then shifts them by x and y. A 32 by 32
// region at scale 1 turned by 90 degrees has its bottom left corner move from (-16, -16) to (16,
// -16). Call it again after changing any of these fields or the region.
void SkAttachment_UpdateOffset(SkAttachment* r) {
    const float hw = r->width * 0.5f * r->scaleX, hh = r->height * 0.5f * r->scaleY;
    const float c = std::cos(r->rotation * kRadians), s = std::sin(r->rotation * kRadians);
    // Bottom left, top left, top right, bottom right (y up).
    const float corners[8] = {-hw, -hh, -hw, hh, hw, hh, hw, -hh};
    for (int i = 0; i < 4; ++i) {
        const float x = corners[2 * i], y = corners[2 * i + 1];
        r->offset[2 * i] = x * c - y * s + r->x;
        r->offset[2 * i + 1] = x * s + y * c + r->y;
    }
    if (r->region) {
        const SkAtlasRegion& g = *r->region;
        // A region stored a quarter turn counter-clockwise has its top left corner at the page's bottom left.
        const float plain[8] = {g.u, g.v2, g.u, g.v, g.u2, g.v, g.u2, g.v2};
        const float turned[8] = {g.u2, g.v2, g.u, g.v2, g.u, g.v, g.u2, g.v};
        for (int i = 0; i < 8; ++i) r->uvs[i] = g.rotate ? turned[i] : plain[i];
    }
}

float SkBone::WorldRotationX() const { return std::atan2(c, a) / kRadians; }
// The y axis of an unturned bone is (0, 1), whose angle is 90 degrees, hence the subtraction.
float SkBone::WorldRotationY() const { return std::atan2(d, b) / kRadians - 90.0f; }
// The length of the transformed x axis, so a mirrored bone still gives a positive scale.
float SkBone::WorldScaleX() const { return std::sqrt(a * a + c * c); }
float SkBone::WorldScaleY() const { return std::sqrt(b * b + d * d); }

// Bones and slots keep pointers into the data, which must outlive the skeleton and whose bone and
// slot vectors must not grow meanwhile. The draw order is filled first because SetSlotsToSetupPose
// writes it by index.
SkSkeleton::SkSkeleton(const SkSkeletonData* d) : data(d) {
    bones.resize(d->bones.size());
    for (size_t i = 0; i < bones.size(); ++i) {
        bones[i].data = &d->bones[i];
        bones[i].parent = d->bones[i].parent;
    }
    slots.resize(d->slots.size());
    for (size_t i = 0; i < slots.size(); ++i) {
        slots[i].data = &d->slots[i];
        slots[i].bone = d->slots[i].bone;
        drawOrder.push_back(int32_t(i));
    }
    SetBonesToSetupPose();
    SetSlotsToSetupPose();
}

// Resets local values only; world transforms stay old until UpdateWorldTransform runs.
void SkSkeleton::SetBonesToSetupPose() {
    for (SkBone& b : bones) {
        b.x = b.data->x;
        b.y = b.data->y;
        b.rotation = b.data->rotation;
        b.scaleX = b.data->scaleX;
        b.scaleY = b.data->scaleY;
    }
}

void SkSkeleton::SetSlotsToSetupPose() {
    for (size_t i = 0; i < slots.size(); ++i) {
        SkSlot& s = slots[i];
        s.r = s.data->r, s.g = s.data->g, s.b = s.data->b, s.a = s.data->a;
        // Looks in the current skin and then the default one, so the result depends on the skin
        // set at the time.
        s.attachment = s.data->attachment.empty() ? nullptr : GetAttachment(int32_t(i), s.data->attachment);
        drawOrder[i] = int32_t(i);
    }
}

void SkSkeleton::UpdateWorldTransform() {
    // Flipping and a downward y axis cancel out: sy is -1 when exactly one of them is on.
    const float sx = flipX ? -1.0f : 1.0f, sy = (flipY != SkYDown) ? -1.0f : 1.0f;
    for (SkBone& bone : bones) {
        const float r = bone.rotation * kRadians;
        const float la = std::cos(r) * bone.scaleX, lb = -std::sin(r) * bone.scaleY;
        const float lc = std::sin(r) * bone.scaleX, ld = std::cos(r) * bone.scaleY;
        // Parents come before their children in the data.
        float pa = sx, pb = 0, pc = 0, pd = sy, px = x, py = y;
        if (bone.parent >= 0) {
            const SkBone& p = bones[size_t(bone.parent)];
            pa = p.a, pb = p.b, pc = p.c, pd = p.d, px = p.worldX, py = p.worldY;
        }
        // The parent's matrix times the local one; a root uses the flip signs and the skeleton's
        // position as its parent. Under a parent at (10, 0) turned by 90 degrees, a child at local
        // (5, 0) lands at (10, 5).
        bone.a = pa * la + pb * lc;
        bone.b = pa * lb + pb * ld;
        bone.c = pc * la + pd * lc;
        bone.d = pc * lb + pd * ld;
        bone.worldX = pa * bone.x + pb * bone.y + px;
        bone.worldY = pc * bone.x + pd * bone.y + py;
    }
}

const SkAttachment* SkSkeleton::GetAttachment(int32_t slot, const std::string& name) const {
    if (skin) {
        if (const SkAttachment* a = skin->Find(slot, name)) return a;
    }
    return data->defaultSkin ? data->defaultSkin->Find(slot, name) : nullptr;
}

// Going from one skin to another leaves the slots' attachments alone, so they still point into the
// old skin until they are set again. A null skin leaves only the default one for look-ups.
void SkSkeleton::SetSkin(const SkSkin* newSkin) {
    // Without a skin before, the slots take their setup attachments from the new one.
    if (!skin && newSkin) {
        for (size_t i = 0; i < slots.size(); ++i) {
            const std::string& name = slots[i].data->attachment;
            if (name.empty()) continue;
            if (const SkAttachment* a = newSkin->Find(int32_t(i), name)) slots[i].attachment = a;
        }
    }
    // Set last, because the test above needs to see the skin that was there before.
    skin = newSkin;
}

bool SkSkeleton::SetSkinByName(const std::string& name) {
    const SkSkin* s = data->FindSkin(name);
    if (!s) return false;
    SetSkin(s);
    return true;
}

// Counts floats, not vertices: a region's four corners give 8. SkAttachment_WorldVertices needs an
// output buffer of at least this size.
size_t SkAttachment_WorldLength(const SkAttachment& att) {
    return att.kind == kSkRegion ? 8 : 2 * size_t(att.vertexCount);
}

// UpdateWorldTransform must have run since the last change of pose. Weighted vertices ignore the
// slot's bone and use their own list of bones.
void SkAttachment_WorldVertices(const SkAttachment& att, const SkSkeleton& skeleton, const SkSlot& slot, float* out) {
    if (att.kind != kSkRegion && !att.weightBones.empty()) {
        // Each vertex is the weighted sum of its place under each of its bones.
        size_t at = 0;
        const float* w = att.weights.data();
        for (int32_t i = 0; i < att.vertexCount; ++i) {
            float x = 0, y = 0;
            // Both cursors run on across vertices, reading a count, then one bone index and three
            // numbers per influence, in the order Vertices stored them. Weights are used as given,
            // without being normalised.
            for (int32_t n = att.weightBones[at++]; n > 0; --n, w += 3) {
                const SkBone& b = skeleton.bones[size_t(att.weightBones[at++])];
                x += (b.a * w[0] + b.b * w[1] + b.worldX) * w[2];
                y += (b.c * w[0] + b.d * w[1] + b.worldY) * w[2];
            }
            out[2 * i] = x;
            out[2 * i + 1] = y;
        }
        return;
    }
    const SkBone& b = skeleton.bones[size_t(slot.bone)];
    const float* local = att.kind == kSkRegion ? att.offset : att.vertices.data();
    const size_t n = att.kind == kSkRegion ? 8 : att.vertices.size();
    for (size_t i = 0; i + 1 < n; i += 2) {
        out[i] = b.a * local[i] + b.b * local[i + 1] + b.worldX;
        out[i + 1] = b.c * local[i] + b.d * local[i + 1] + b.worldY;
    }
}
