// host/skeleton/skeleton_json.cpp: skeleton data read from its JSON text with json-c: bones, slots, skins, events and animations.
#include <json-c/json.h>
#include <json-c/json_object_iterator.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "host/skeleton/skeleton.h"

namespace {

// Nesting deeper than this is not a skeleton; the tokener stops there.
constexpr int kMaxDepth = 64;
// Attachments and keys beyond these counts are not data an editor writes.
constexpr size_t kMaxVertices = 1 << 16;

// Holds the one reference to the parsed tree, so every early return of the reader frees it. The
// objects the helpers below hand out are borrowed from that tree and die with it. Copying an owner
// would release the root twice.
struct JsonOwner {
    json_object* root = nullptr;
    ~JsonOwner() {
        if (root) json_object_put(root);
    }
};

// Null stands for a missing key, a JSON null and a parent that is not an object alike, so look-ups
// can be chained without checks in between.
json_object* Get(json_object* o, const char* key) {
    json_object* v = nullptr;
    if (!o || !json_object_is_type(o, json_type_object) || !json_object_object_get_ex(o, key, &v)) return nullptr;
    return v;
}

// A string holding digits is not taken as a number; wrong types and values that are not finite
// give the fallback. The finite test is made on the double, before narrowing to float.
float Number(json_object* o, const char* key, float fallback) {
    json_object* v = Get(o, key);
    if (!v || !(json_object_is_type(v, json_type_double) || json_object_is_type(v, json_type_int))) return fallback;
    const double d = json_object_get_double(v);
    return std::isfinite(d) ? float(d) : fallback;
}

// Doubles are accepted too and lose their fraction: 3.7 reads as 3.
int32_t Integer(json_object* o, const char* key, int32_t fallback) {
    json_object* v = Get(o, key);
    if (!v || !(json_object_is_type(v, json_type_double) || json_object_is_type(v, json_type_int))) return fallback;
    return json_object_get_int(v);
}

// The text is copied into the returned string, so it outlives the JSON tree. An empty string that
// is present is returned as such, not replaced by the fallback.
std::string Text(json_object* o, const char* key, const std::string& fallback = "") {
    json_object* v = Get(o, key);
    if (!v || !json_object_is_type(v, json_type_string)) return fallback;
    return json_object_get_string(v);
}

// Each member of an object, in order.
void ForEach(json_object* o, const std::function<void(const char*, json_object*)>& visit) {
    // Anything but an object is visited zero times, so an absent section reads as an empty one.
    // The visitor cannot stop the walk, which is why callers carry an ok flag and go on after a
    // failure.
    if (!o || !json_object_is_type(o, json_type_object)) return;
    json_object_iterator it = json_object_iter_begin(o), end = json_object_iter_end(o);
    while (!json_object_iter_equal(&it, &end)) {
        visit(json_object_iter_peek_name(&it), json_object_iter_peek_value(&it));
        json_object_iter_next(&it);
    }
}

// Zero for null and for anything but an array, so loops bounded by it do not run and At is not
// reached with a wrong type.
size_t Length(json_object* a) {
    return a && json_object_is_type(a, json_type_array) ? json_object_array_length(a) : 0;
}

json_object* At(json_object* a, size_t i) { return json_object_array_get_idx(a, i); }

// "rrggbbaa" into four 0 .. 1 channels.
void Colour(const std::string& hex, float* rgba) {
    for (int i = 0; i < 4; ++i) {
        // Channels whose two digits are missing keep the caller's values. With white passed in,
        // "ff8000" gives 1, about 0.5 and 0, and alpha stays 1.
        if (hex.size() < size_t(2 * i + 2)) return;
        const std::string byte = hex.substr(size_t(2 * i), 2);
        rgba[i] = float(std::strtol(byte.c_str(), nullptr, 16)) / 255.0f;
    }
}

// Weighted vertices take 1 + 4 n numbers each; more influences than this are not an editor's.
constexpr size_t kMaxWeightedFloats = kMaxVertices * 2 * 8;

// Reads at most limit numbers and silently drops the rest. The default of 131072 is two for each
// of 65536 vertices.
std::vector<float> Floats(json_object* a, size_t limit = kMaxVertices * 2) {
    std::vector<float> out;
    for (size_t i = 0; i < Length(a) && i < limit; ++i) {
        const double d = json_object_get_double(At(a, i));
        // A value that is not finite becomes 0 instead of being left out, since dropping it would
        // shift every later x and y pair.
        out.push_back(std::isfinite(d) ? float(d) : 0.0f);
    }
    return out;
}

// Reads the sections in an order its caller must keep: bones, bone count, slots, events, skins,
// then animations, since each looks names or indices up in what came before. A false result means
// the error text is set and the data must be thrown away.
class Reader {
public:
    Reader(const SkAtlas* atlas, std::string* error) : atlas_(atlas), error_(error) {}

    // Keeps the first message, so a later failure in the same walk does not hide the cause. It
    // returns false so that callers can fail and report in one expression; the text must be empty
    // when reading starts.
    bool Fail(const std::string& why) {
        if (error_->empty()) *error_ = why;
        return false;
    }

    bool Bones(json_object* list, SkSkeletonData& d) {
        for (size_t i = 0; i < Length(list); ++i) {
            json_object* b = At(list, i);
            SkBoneData bone;
            bone.name = Text(b, "name");
            if (bone.name.empty()) return Fail("bone without a name");
            const std::string parent = Text(b, "parent");
            if (!parent.empty()) {
                // Only bones already read can be found, so a parent's index is lower than its
                // child's, and neither a cycle nor a bone that is its own parent can arise.
                // UpdateWorldTransform relies on this to pose all bones in one pass.
                bone.parent = d.FindBone(parent);
                if (bone.parent < 0) return Fail("Parent bone not found: " + parent);
            }
            bone.length = Number(b, "length", 0);
            bone.x = Number(b, "x", 0);
            bone.y = Number(b, "y", 0);
            bone.rotation = Number(b, "rotation", 0);
            bone.scaleX = Number(b, "scaleX", 1);
            bone.scaleY = Number(b, "scaleY", 1);
            d.bones.push_back(bone);
        }
        return true;
    }

    bool Slots(json_object* list, SkSkeletonData& d) {
        for (size_t i = 0; i < Length(list); ++i) {
            json_object* s = At(list, i);
            SkSlotData slot;
            slot.name = Text(s, "name");
            // A slot needs an existing bone, since its index is later used on the bone array
            // without a check.
            slot.bone = d.FindBone(Text(s, "bone"));
            if (slot.bone < 0) return Fail("Slot bone not found: " + Text(s, "bone"));
            float rgba[4] = {1, 1, 1, 1};
            Colour(Text(s, "color", "ffffffff"), rgba);
            slot.r = rgba[0], slot.g = rgba[1], slot.b = rgba[2], slot.a = rgba[3];
            slot.attachment = Text(s, "attachment");
            d.slots.push_back(slot);
        }
        return true;
    }

    // Has three outcomes: false on an error, true with *out filled, and true with *out left empty
    // for a type that is skipped. Callers must test the pointer as well as the result.
    bool Attachment(json_object* a, const std::string& name, std::unique_ptr<SkAttachment>* out) {
        auto att = std::make_unique<SkAttachment>();
        att->name = Text(a, "name", name);
        // The path falls back to the final name, so a region without either field is looked up in
        // the atlas by its key in the skin.
        att->path = Text(a, "path", att->name);
        const std::string type = Text(a, "type", "region");
        if (type == "region") {
            att->kind = kSkRegion;
            att->x = Number(a, "x", 0);
            att->y = Number(a, "y", 0);
            att->rotation = Number(a, "rotation", 0);
            att->scaleX = Number(a, "scaleX", 1);
            att->scaleY = Number(a, "scaleY", 1);
            att->width = Number(a, "width", 32);
            att->height = Number(a, "height", 32);
            // The attachment keeps this pointer rather than a copy of the region, so the atlas
            // must outlive the skeleton data.
            att->region = atlas_ ? atlas_->FindRegion(att->path) : nullptr;
            if (!att->region) return Fail("Region not found: " + att->path);
            // Must come last, as it computes the corners and texture coordinates from the fields
            // and region set above.
            SkAttachment_UpdateOffset(att.get());
        } else if (type == "boundingbox") {
            att->kind = kSkBoundingBox;
            std::vector<float> v = Floats(Get(a, "vertices"), kMaxWeightedFloats);
            // Without a vertexCount the numbers are taken as plain pairs, so 8 numbers make 4
            // vertices. Weighted boxes have to state their count, because their length does not
            // give it.
            const int32_t count = Integer(a, "vertexCount", int32_t(v.size() / 2));
            // The sign is checked before the cast to size_t, where a negative count would become
            // huge.
            if (count < 0 || size_t(count) > kMaxVertices) return Fail("bounding box " + name + " has a bad vertex count");
            if (!Vertices(std::move(v), size_t(count), att.get())) return Fail("bounding box " + name + " has bad vertices");
        } else if (type == "mesh") {
            att->kind = kSkMesh;
            att->meshUvs = Floats(Get(a, "uvs"));
            // Clearing the lowest bit drops an odd trailing number: 7 values become 6, or 3 whole
            // pairs.
            att->meshUvs.resize(att->meshUvs.size() & ~size_t(1));
            // A mesh takes its vertex count from its texture coordinates. Floats caps those at
            // 131072, so there are at most 65536 vertices and every index accepted below fits in
            // uint16_t.
            const size_t count = att->meshUvs.size() / 2;
            if (!Vertices(Floats(Get(a, "vertices"), kMaxWeightedFloats), count, att.get()))
                return Fail("mesh " + name + " has bad vertices");
            json_object* tris = Get(a, "triangles");
            for (size_t i = 0; i < Length(tris) && i < kMaxVertices * 3; ++i) {
                const int32_t t = json_object_get_int(At(tris, i));
                if (t < 0 || size_t(t) >= count) return Fail("mesh " + name + " names a vertex it lacks");
                att->triangles.push_back(uint16_t(t));
            }
            // Drops an incomplete last triangle: 8 indices become 6.
            att->triangles.resize(att->triangles.size() - att->triangles.size() % 3);
            att->region = atlas_ ? atlas_->FindRegion(att->path) : nullptr;
            if (!att->region) return Fail("Region not found: " + att->path);
            // Mesh texture coordinates are of the region; the page's follow. A region the packer turned
            // a quarter turn counter-clockwise has its x running up the page and its y to the right.
            const SkAtlasRegion* r = att->region;
            for (size_t i = 0; i + 1 < att->meshUvs.size(); i += 2) {
                const float mu = att->meshUvs[i], mv = att->meshUvs[i + 1];
                // With u 0.5 and u2 1, a mesh u of 0.5 lands at 0.75 on the page when unrotated.
                // When rotated, mesh (0, 0) lands at (u, v2), the same page corner
                // SkAttachment_UpdateOffset gives a turned region's top left.
                att->meshUvs[i] = r->rotate ? r->u + mv * (r->u2 - r->u) : r->u + mu * (r->u2 - r->u);
                att->meshUvs[i + 1] = r->rotate ? r->v2 - mu * (r->v2 - r->v) : r->v + mv * (r->v2 - r->v);
            }
        } else {
            return true;  // kinds drawn by nothing here are skipped
        }
        *out = std::move(att);
        return true;
    }

    // Two numbers a vertex when there are as many as the count asks; otherwise the weighted form: for
    // each vertex a bone count, then per bone its index, x, y and weight.
    bool Vertices(std::vector<float> v, size_t count, SkAttachment* att) const {
        att->vertexCount = int32_t(count);
        // Length alone tells the two forms apart: a weighted vertex with one bone already takes
        // five numbers against two for a plain one. Leaving weightBones empty is what marks the
        // attachment as unweighted for SkAttachment_WorldVertices.
        if (v.size() == 2 * count) {
            att->vertices = std::move(v);
            return true;
        }
        size_t at = 0;
        for (size_t i = 0; i < count; ++i) {
            if (at >= v.size()) return false;
            const float bones = v[at++];
            // The range test comes first, so the cast to size_t sees only values from 0 to the
            // bone count. The last test makes sure four numbers per bone remain, so the loop below
            // cannot read past the end.
            if (!(bones >= 0 && bones <= float(bones_)) || bones != std::floor(bones) || v.size() - at < 4 * size_t(bones))
                return false;
            att->weightBones.push_back(int32_t(bones));
            for (int32_t b = 0; b < int32_t(bones); ++b, at += 4) {
                const float bone = v[at];
                if (!(bone >= 0 && bone < float(bones_)) || bone != std::floor(bone)) return false;
                // Counts and bone indices go to weightBones, and x, y and weight to weights. The
                // vertex 2, 0, 10, 0, 0.5, 3, -5, 0, 0.5 yields weightBones 2, 0, 3 and weights
                // 10, 0, 0.5, -5, 0, 0.5.
                att->weightBones.push_back(int32_t(bone));
                att->weights.insert(att->weights.end(), &v[at + 1], &v[at + 4]);
            }
        }
        // Numbers left over mean that the list and the vertex count disagree, which is a failure
        // too.
        return at == v.size();
    }

    // Builds the skin apart and adds it to the data only if every slot and attachment was read, so
    // a failed skin leaves nothing behind.
    bool Skin(const std::string& skinName, json_object* slots, SkSkeletonData& d) {
        auto skin = std::make_unique<SkSkin>();
        skin->name = skinName;
        bool ok = true;
        ForEach(slots, [&](const char* slotName, json_object* attachments) {
            const int32_t slot = d.FindSlot(slotName);
            if (slot < 0) {
                ok = ok && Fail(std::string("Slot not found: ") + slotName);
                return;
            }
            ForEach(attachments, [&](const char* name, json_object* a) {
                std::unique_ptr<SkAttachment> att;
                if (!Attachment(a, name, &att)) {
                    ok = false;
                    return;
                }
                // Add replaces an earlier attachment with the same slot and name, so the last
                // duplicate wins.
                if (att) skin->Add(slot, std::move(att));
            });
        });
        if (!ok) return false;
        // The skin lives on the heap, so this pointer stays valid when ownership moves into
        // d.skins and when that vector grows.
        if (skinName == "default") d.defaultSkin = skin.get();
        d.skins.push_back(std::move(skin));
        return true;
    }

    bool Skins(json_object* skins, SkSkeletonData& d) {
        bool ok = true;
        // Two layouts are read: an array of objects with "name" and "attachments", or an object
        // whose keys are the skin names and whose values are the slots directly.
        if (json_object_is_type(skins, json_type_array)) {
            for (size_t i = 0; i < Length(skins) && ok; ++i) {
                json_object* s = At(skins, i);
                ok = Skin(Text(s, "name"), Get(s, "attachments"), d);
            }
        } else {
            ForEach(skins, [&](const char* name, json_object* slots) { ok = ok && Skin(name, slots, d); });
        }
        return ok;
    }

    // A key's easing: "stepped", four control values in an array, or the first in "curve" and the
    // other three in "c2" .. "c4".
    static void Curve(json_object* key, SkTimeline& t) {
        json_object* curve = Get(key, "curve");
        // Linear and stepped keys store these four values as well, so the curve of key i is found
        // at curves[4 * i] whatever its kind.
        float c[4] = {0, 0, 1, 1};
        uint8_t kind = kSkLinear;
        if (curve && json_object_is_type(curve, json_type_string)) {
            // Any other string leaves the key linear.
            if (std::string(json_object_get_string(curve)) == "stepped") kind = kSkStepped;
        } else if (Length(curve) >= 4) {
            kind = kSkBezier;
            for (size_t i = 0; i < 4; ++i) {
                const double d = json_object_get_double(At(curve, i));
                c[i] = std::isfinite(d) ? float(d) : c[i];
            }
        } else if (curve && (json_object_is_type(curve, json_type_double) || json_object_is_type(curve, json_type_int))) {
            kind = kSkBezier;
            c[0] = Number(key, "curve", 0);
            c[1] = Number(key, "c2", 0);
            c[2] = Number(key, "c3", 1);
            c[3] = Number(key, "c4", 1);
        }
        t.curveKinds.push_back(kind);
        t.curves.insert(t.curves.end(), c, c + 4);
    }

    // Keys of one timeline; `read` takes each key's values. The duration grows to the last key.
    template <typename Read>
    void Keys(json_object* keys, SkTimeline& t, float* duration, Read read) {
        // Adds one entry to times and curveKinds for each key, and read must add exactly one key's
        // worth of values. Key i of a timeline with stride 2 then has its values at 2 * i and 2 *
        // i + 1. Keys stay in the order of the file.
        for (size_t i = 0; i < Length(keys); ++i) {
            json_object* k = At(keys, i);
            const float time = Number(k, "time", 0);
            t.times.push_back(time);
            Curve(k, t);
            read(k);
            *duration = std::max(*duration, time);
        }
    }

    // Collects all timelines in a local animation and adds it to the data only when every bone,
    // slot and event name was found.
    bool Animation(const char* name, json_object* a, SkSkeletonData& d) {
        SkAnimation anim;
        anim.name = name;
        bool ok = true;
        ForEach(Get(a, "bones"), [&](const char* boneName, json_object* timelines) {
            const int32_t bone = d.FindBone(boneName);
            if (bone < 0) {
                ok = ok && Fail(std::string("Bone not found: ") + boneName);
                return;
            }
            ForEach(timelines, [&](const char* kind, json_object* keys) {
                SkTimeline t;
                t.target = bone;
                const std::string k = kind;
                if (k == "rotate") {
                    t.kind = kSkRotate;
                    Keys(keys, t, &anim.duration, [&](json_object* key) { t.values.push_back(Number(key, "angle", 0)); });
                } else if (k == "translate" || k == "scale") {
                    t.kind = k == "rotate" ? kSkRotate : k == "translate" ? kSkTranslate : kSkScale;
                    t.stride = 2;
                    // An axis left out of a key must change nothing: 1 for a scale, 0 for a
                    // translation.
                    const float fallback = t.kind == kSkScale ? 1.0f : 0.0f;
                    Keys(keys, t, &anim.duration, [&](json_object* key) {
                        t.values.push_back(Number(key, "x", fallback));
                        t.values.push_back(Number(key, "y", fallback));
                    });
                } else {
                    // Returning before the push skips timelines of other kinds without an error.
                    return;
                }
                anim.timelines.push_back(std::move(t));
            });
        });
        ForEach(Get(a, "slots"), [&](const char* slotName, json_object* timelines) {
            const int32_t slot = d.FindSlot(slotName);
            if (slot < 0) {
                ok = ok && Fail(std::string("Slot not found: ") + slotName);
                return;
            }
            ForEach(timelines, [&](const char* kind, json_object* keys) {
                SkTimeline t;
                t.target = slot;
                const std::string k = kind;
                if (k == "attachment") {
                    t.kind = kSkAttachmentKeys;
                    // Attachment keys carry names, not numbers, so values stays empty and the
                    // stride is 0.
                    t.stride = 0;
                    Keys(keys, t, &anim.duration, [&](json_object* key) { t.names.push_back(Text(key, "name")); });
                } else if (k == "color") {
                    t.kind = kSkColour;
                    t.stride = 4;
                    Keys(keys, t, &anim.duration, [&](json_object* key) {
                        float rgba[4] = {1, 1, 1, 1};
                        Colour(Text(key, "color", "ffffffff"), rgba);
                        t.values.insert(t.values.end(), rgba, rgba + 4);
                    });
                } else {
                    return;
                }
                anim.timelines.push_back(std::move(t));
            });
        });
        json_object* events = Get(a, "events");
        if (Length(events) > 0) {
            SkTimeline t;
            t.kind = kSkEvents;
            t.stride = 0;
            Keys(events, t, &anim.duration, [&](json_object* key) {
                const std::string eventName = Text(key, "name");
                int32_t index = -1;
                for (size_t e = 0; e < d.events.size(); ++e) {
                    // The search does not stop at a match, so among events of the same name the
                    // last one is used.
                    if (d.events[e].name == eventName) index = int32_t(e);
                }
                if (index < 0) {
                    ok = ok && Fail("Event not found: " + eventName);
                    // Keeps the parallel event arrays the same length for the rest of the walk.
                    // The index is never played, since ok is already false and the animation is
                    // dropped.
                    index = 0;
                }
                const SkEventData* data = index < int32_t(d.events.size()) ? &d.events[size_t(index)] : nullptr;
                t.events.push_back(index);
                // A key overrides only what it names; number and text otherwise come from the
                // event's own definition.
                t.eventInts.push_back(Integer(key, "int", data ? data->intValue : 0));
                t.eventFloats.push_back(Number(key, "float", data ? data->floatValue : 0));
                t.eventStrings.push_back(Text(key, "string", data ? data->stringValue : ""));
            });
            anim.timelines.push_back(std::move(t));
        }
        if (!ok) return false;
        d.animations.push_back(std::move(anim));
        return true;
    }

    // Has to be called after Bones and before Skins: while the count is 0, every bone index in
    // weighted vertices is refused.
    void SetBoneCount(size_t count) { bones_ = count; }

private:
    size_t bones_ = 0;
    const SkAtlas* atlas_;
    std::string* error_;
};

}  // namespace

// Returns data the caller owns and must delete, or null with the reason in error. Nothing half
// read gets out, because the data stays in a unique_ptr until the end.
SkSkeletonData* SkSkeletonData_ReadJson(const char* text, size_t length, const SkAtlas* atlas, std::string* error) {
    error->clear();
    // The tokener takes its length as an int, so longer text is refused before the cast.
    if (!text || length > size_t(INT32_MAX)) {
        *error = "no skeleton text";
        return nullptr;
    }
    json_tokener* tok = json_tokener_new_ex(kMaxDepth);
    if (!tok) {
        *error = "out of memory";
        return nullptr;
    }
    JsonOwner owner;
    owner.root = json_tokener_parse_ex(tok, text, int(length));
    // Text that breaks off early leaves the tokener waiting for more, which is not success and is
    // refused below. The state has to be read before the tokener is freed.
    const bool complete = json_tokener_get_error(tok) == json_tokener_success;
    json_tokener_free(tok);
    if (!owner.root || !complete || !json_object_is_type(owner.root, json_type_object)) {
        *error = "Invalid skeleton JSON";
        return nullptr;
    }
    auto data = std::make_unique<SkSkeletonData>();
    Reader reader(atlas, error);
    json_object* root = owner.root;
    if (!reader.Bones(Get(root, "bones"), *data)) return nullptr;
    if (data->bones.empty()) {
        *error = "skeleton without bones";
        return nullptr;
    }
    reader.SetBoneCount(data->bones.size());
    if (!reader.Slots(Get(root, "slots"), *data)) return nullptr;
    bool ok = true;
    // Events come before animations because event keys look up their index and default values
    // here.
    ForEach(Get(root, "events"), [&](const char* name, json_object* e) {
        SkEventData ev;
        ev.name = name;
        ev.intValue = Integer(e, "int", 0);
        ev.floatValue = Number(e, "float", 0);
        ev.stringValue = Text(e, "string");
        data->events.push_back(ev);
    });
    if (json_object* skins = Get(root, "skins"); skins && !reader.Skins(skins, *data)) return nullptr;
    ForEach(Get(root, "animations"), [&](const char* name, json_object* a) {
        // After the first failure the remaining animations are walked over but not read.
        ok = ok && reader.Animation(name, a, *data);
    });
    if (!ok) return nullptr;
    return data.release();
}

// SkActiveBackend points at this table from the start, so loading goes through these two functions
// until it is set to another.
const SkBackend kSkJsonBackend = {SkAtlas_Read, SkSkeletonData_ReadJson};
