// host/skeleton/skeleton_animation.cpp: timelines applied to a skeleton, and the animation state: tracks, mixing and events.
#include <algorithm>
#include <cmath>

#include "host/skeleton/skeleton.h"

namespace {

// A loop of more passes than this in one step fires the events of the last passes only.
constexpr int64_t kMaxEventLoops = 4;

// Brings an angle into -180 to 180: 350 becomes -10 and -270 becomes 90. fmod keeps the sign, so
// both sides need a correction.
float WrapDegrees(float a) {
    a = std::fmod(a, 360.0f);
    if (a > 180.0f) a -= 360.0f;
    if (a < -180.0f) a += 360.0f;
    return a;
}

// The key at or before `time`, or -1 before the first key.
int32_t KeyAt(const SkTimeline& t, float time) {
    // Finds the first key later than the time and steps back one. With keys at 0, 0.5 and 1, time
    // 0.5 gives key 1; of keys sharing a time, the last wins.
    const auto it = std::upper_bound(t.times.begin(), t.times.end(), time);
    return int32_t(it - t.times.begin()) - 1;
}

// One coordinate of the cubic from 0 to 1 with control values c1 and c2, at parameter s.
float Cubic(float c1, float c2, float s) {
    // The end points 0 and 1 are fixed, so the first term drops out and the last has no control
    // value.
    const float r = 1.0f - s;
    return 3.0f * r * r * s * c1 + 3.0f * r * s * s * c2 + s * s * s;
}

// The curve's height where its x is `p`. Control x values are held to 0 .. 1 so that x only grows
// along the curve, and the parameter is found by halving.
float BezierPercent(const float* curve, float p) {
    const float cx1 = std::clamp(curve[0], 0.0f, 1.0f), cx2 = std::clamp(curve[2], 0.0f, 1.0f);
    float lo = 0.0f, hi = 1.0f;
    // Each pass halves the interval, so 24 passes bring it to about the precision of a float at a
    // fixed cost.
    for (int i = 0; i < 24; ++i) {
        const float mid = 0.5f * (lo + hi);
        (Cubic(cx1, cx2, mid) < p ? lo : hi) = mid;
    }
    // The y control values are not clamped, so the result may leave 0 to 1 and the motion can
    // overshoot its keys.
    return Cubic(curve[1], curve[3], 0.5f * (lo + hi));
}

// Value `channel` of the timeline at `time`, eased between keys by the key's curve.
float ValueAt(const SkTimeline& t, int32_t key, float time, int32_t channel, bool angle) {
    // The key must not be negative; ApplyTimeline returns before that can happen. With stride 2,
    // channel 1 of key 3 is values[7].
    const size_t k = size_t(key);
    const float v0 = t.values[k * size_t(t.stride) + size_t(channel)];
    // The last key has no next one to ease into, so its value holds from then on.
    if (k + 1 >= t.times.size() || t.curveKinds[k] == kSkStepped) return v0;
    const float t0 = t.times[k], t1 = t.times[k + 1];
    const float v1 = t.values[(k + 1) * size_t(t.stride) + size_t(channel)];
    // Two keys at the same time would divide by zero; the fraction is then 0.
    float p = t1 > t0 ? std::clamp((time - t0) / (t1 - t0), 0.0f, 1.0f) : 0.0f;
    if (t.curveKinds[k] == kSkBezier) p = BezierPercent(&t.curves[4 * k], p);
    // Angles take the short way round: from 170 to -170 the difference -340 wraps to 20, so
    // halfway gives 180.
    return angle ? v0 + WrapDegrees(v1 - v0) * p : v0 + (v1 - v0) * p;
}

// Moves the current pose towards the timeline's value by alpha: 1 replaces it, 0.5 goes halfway.
// Before the first key the pose is left as found.
void ApplyTimeline(const SkTimeline& t, SkSkeleton* skeleton, float time, float alpha) {
    const int32_t key = KeyAt(t, time);
    if (key < 0) return;
    switch (t.kind) {
    case kSkRotate: {
        SkBone& b = skeleton->bones[size_t(t.target)];
        const float target = b.data->rotation + ValueAt(t, key, time, 0, true);
        // The wrapped difference turns the bone the short way: from 350 towards 10 at alpha 0.5 it
        // reaches 360. The stored rotation itself is not brought back into range.
        b.rotation += WrapDegrees(target - b.rotation) * alpha;
        break;
    }
    case kSkTranslate: {
        SkBone& b = skeleton->bones[size_t(t.target)];
        b.x += (b.data->x + ValueAt(t, key, time, 0, false) - b.x) * alpha;
        b.y += (b.data->y + ValueAt(t, key, time, 1, false) - b.y) * alpha;
        break;
    }
    case kSkScale: {
        SkBone& b = skeleton->bones[size_t(t.target)];
        // Scale keys multiply the setup scale, while rotation and translation keys are added to
        // the setup values.
        b.scaleX += (b.data->scaleX * ValueAt(t, key, time, 0, false) - b.scaleX) * alpha;
        b.scaleY += (b.data->scaleY * ValueAt(t, key, time, 1, false) - b.scaleY) * alpha;
        break;
    }
    case kSkAttachmentKeys: {
        const std::string& name = t.names[size_t(key)];
        // Attachments cannot be blended, so alpha is ignored and the key takes effect at once,
        // even at the start of a mix.
        skeleton->slots[size_t(t.target)].attachment = name.empty() ? nullptr : skeleton->GetAttachment(t.target, name);
        break;
    }
    case kSkColour: {
        // Colour keys are absolute; the slot's setup colour plays no part.
        SkSlot& s = skeleton->slots[size_t(t.target)];
        float* channels[4] = {&s.r, &s.g, &s.b, &s.a};
        for (int32_t c = 0; c < 4; ++c) *channels[c] += (ValueAt(t, key, time, c, false) - *channels[c]) * alpha;
        break;
    }
    // Events are fired by SkAnimationState::Apply, so posing directly through SkAnimation_Apply
    // fires none.
    case kSkEvents:
        break;
    }
}

// With duration 2, a looping time of 5 becomes 1 and -0.5 becomes 1.5. A time equal to the
// duration becomes 0, the start of the next pass.
float AnimationTime(const SkAnimation& a, float time, bool loop) {
    if (!loop || a.duration <= 0) return time;
    float t = std::fmod(time, a.duration);
    if (t < 0) t += a.duration;
    return t;
}

}  // namespace

// Does not reset the skeleton first: whatever the timelines do not reach keeps its earlier pose.
// Timelines run in stored order, so a later one on the same target is applied over an earlier one.
void SkAnimation_Apply(const SkAnimation& animation, SkSkeleton* skeleton, float time, bool loop, float alpha) {
    const float t = AnimationTime(animation, time, loop);
    for (const SkTimeline& timeline : animation.timelines) ApplyTimeline(timeline, skeleton, t, alpha);
}

bool SkAnimationStateData::SetMixByName(const std::string& from, const std::string& to, float duration) {
    const SkAnimation* a = data->FindAnimation(from);
    const SkAnimation* b = data->FindAnimation(to);
    if (!a || !b) return false;
    // A pair is directional, so a to b and b to a are separate entries. A known pair is
    // overwritten, because GetMix returns the first match.
    for (Mix& m : mixes) {
        if (m.from == a && m.to == b) {
            m.duration = duration;
            return true;
        }
    }
    mixes.push_back({a, b, duration});
    return true;
}

float SkAnimationStateData::GetMix(const SkAnimation* from, const SkAnimation* to) const {
    for (const Mix& m : mixes) {
        if (m.from == from && m.to == to) return m.duration;
    }
    return defaultMix;
}

// Tracks skipped over by the growth stay null, which Update and Apply pass over. The returned
// entry remains owned by the state.
SkTrackEntry* SkAnimationState::SetAnimation(int32_t track, const SkAnimation* animation, bool loop) {
    if (track < 0 || !animation) return nullptr;
    if (size_t(track) >= tracks.size()) tracks.resize(size_t(track) + 1);
    auto entry = std::make_unique<SkTrackEntry>();
    entry->animation = animation;
    entry->loop = loop;
    std::unique_ptr<SkTrackEntry>& current = tracks[size_t(track)];
    if (current && current->animation) {
        const float mix = data->GetMix(current->animation, animation);
        if (mix > 0) {
            entry->mixDuration = mix;
            // Without this, quick changes of animation would build an ever longer chain of
            // entries, of which Apply poses just the first two.
            current->previous.reset();  // one animation mixes out at a time
            entry->previous = std::move(current);
        }
    }
    current = std::move(entry);
    return current.get();
}

void SkAnimationState::ClearTrack(int32_t track) {
    if (track >= 0 && size_t(track) < tracks.size()) tracks[size_t(track)].reset();
}

SkTrackEntry* SkAnimationState::Current(int32_t track) const {
    return track >= 0 && size_t(track) < tracks.size() ? tracks[size_t(track)].get() : nullptr;
}

// The outgoing animation keeps playing while it fades. With a mix of 0.25 and steps of 0.125, the
// second step drops it, and Apply then uses the new animation at full strength.
void SkAnimationState::Update(float delta) {
    for (auto& entry : tracks) {
        if (!entry) continue;
        entry->time += delta;
        if (!entry->previous) continue;
        entry->previous->time += delta;
        entry->mixTime += delta;
        if (entry->mixTime >= entry->mixDuration) entry->previous.reset();
    }
}

// Tracks are applied in rising order at full strength outside a mix, so a higher track overrides
// what lower ones set on the same targets.
void SkAnimationState::Apply(SkSkeleton* skeleton) {
    for (size_t track = 0; track < tracks.size(); ++track) {
        SkTrackEntry* e = tracks[track].get();
        if (!e || !e->animation) continue;
        if (e->previous && e->mixDuration > 0) {
            const SkTrackEntry& p = *e->previous;
            // The outgoing pose is laid down whole and the incoming one blended over it: 0.1 into
            // a mix of 0.4 gives alpha 0.25. The outgoing entry fires no events.
            SkAnimation_Apply(*p.animation, skeleton, p.time, p.loop, 1.0f);
            SkAnimation_Apply(*e->animation, skeleton, e->time, e->loop, std::clamp(e->mixTime / e->mixDuration, 0.0f, 1.0f));
        } else {
            SkAnimation_Apply(*e->animation, skeleton, e->time, e->loop, 1.0f);
        }
        // Events between the last applied time and now, once each; stepping back fires none.
        const float last = e->lastTime, now = e->time;
        // Stored before the listener test, so a listener set later does not get old events, and
        // before any call, since the listener may destroy the entry.
        e->lastTime = now;
        if (!listener || now < last) continue;
        const float d = e->animation->duration;
        const bool looping = e->loop && d > 0;
        // A new entry starts with lastTime -1, whose pass would be -1; the clamp makes it 0.
        const int64_t lastLoop = looping ? std::max<int64_t>(0, int64_t(std::floor(last / d))) : 0;
        const int64_t nowLoop = looping ? int64_t(std::floor(now / d)) : 0;
        for (const SkTimeline& t : e->animation->timelines) {
            if (t.kind != kSkEvents) continue;
            // From pass 0 to pass 10 in one step, this starts at 7 and covers 7 to 10.
            for (int64_t loop = std::max(lastLoop, nowLoop - kMaxEventLoops + 1); loop <= nowLoop; ++loop) {
                for (size_t k = 0; k < t.times.size(); ++k) {
                    const float at = float(double(loop) * d) + t.times[k];
                    // The old time is excluded and the new one included, so adjoining steps do not
                    // fire a key twice. With duration 1, a key at 0.5 and a step from 0.9 to 2.1,
                    // just 1.5 matches, in pass 1. The starting -1 lets a key at 0 fire.
                    if (!(at > last && at <= now)) continue;
                    const int32_t index = t.events[k];
                    if (index < 0 || size_t(index) >= data->data->events.size()) continue;
                    // The event lives on the stack and its string belongs to the timeline, so a
                    // listener that keeps them must copy. Its time is the key's own, without the
                    // passes.
                    const SkEvent event = {&data->data->events[size_t(index)], t.times[k], t.eventInts[k],
                                           t.eventFloats[k], t.eventStrings[k].c_str()};
                    listener(this, int32_t(track), kSkEventNotification, &event, int32_t(loop));
                    // The listener may have replaced or cleared the track.
                    if (track >= tracks.size() || tracks[track].get() != e) return;
                }
            }
        }
    }
}
