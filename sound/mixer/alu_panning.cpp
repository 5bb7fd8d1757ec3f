// sound/mixer/alu_panning.cpp: the device's speaker arrangement and its panning table.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/console.h"
#include "sound/mixer/alc.h"
#include "sound/mixer/alu.h"

namespace {

// Builds the table from which CalcSourceParams reads each speaker's gain for a direction.
// aluInitPanning starts from default angles, lets the "layout" setting move speakers through
// SetSpeakerArrangement, then shares each table position between the two speakers on either side
// of its angle. Angles are in radians, 0 ahead and positive to the right, and must ascend before
// the table is filled.
constexpr float kPi = float(M_PI);

struct SpeakerName {
    const char* shortName;
    const char* longName;
    int32_t channel;
};
constexpr SpeakerName kSpeakerNames[] = {
    {"fl", "front-left", 0}, {"fr", "front-right", 1}, {"fc", "front-center", 2}, {"bl", "back-left", 4},
    {"br", "back-right", 5}, {"bc", "back-center", 6}, {"sl", "side-left", 7},    {"sr", "side-right", 8},
};

int32_t SpeakerChannel(const std::string& name) {
    for (const SpeakerName& row : kSpeakerNames) {
        if (name == row.shortName || name == row.longName) return row.channel;
    }
    return -1;
}

// Only speakers listed in `speakers` move: "fc=0" on a stereo device parses but changes nothing.
// An item with no '=' or no name before it is dropped silently.
void ApplyItem(const char* key, const std::string& item, float* angles, const int32_t* speakers, int32_t count) {
    const size_t equals = item.find('=');
    if (equals == std::string::npos || equals == 0) return;
    std::string name = item.substr(0, equals);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    const int32_t channel = SpeakerChannel(name);
    if (channel < 0) {
        DebugConsole->Output("Unknown speaker for %s: \"%s\"\n", key, name.c_str());
        return;
    }
    const char* number = item.c_str() + equals + 1;
    while (*number == ' ') ++number;
    const long degrees = std::strtol(number, nullptr, 10);
    if (degrees < -180 || degrees > 180) {
        DebugConsole->Output("Invalid angle for speaker \"%s\": %ld\n", name.c_str(), degrees);
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (speakers[i] == channel) angles[i] = float(degrees) * kPi / 180.0f;
    }
}

}  // namespace

// Inverse of PanningPosition in alu_params.cpp; 128 positions cover a quarter turn. Position 64
// gives atan(64 / 64) = π/4, 256 gives -π (straight behind) and 384 gives -π/2 (left).
float LUTpos2Angle(int32_t p) {
    if (p < 128) return std::atan(float(p) / float(128 - p));
    if (p < 256) return kPi / 2.0f + std::atan(float(p - 128) / float(256 - p));
    if (p < 384) return std::atan(float(p - 256) / float(384 - p)) - kPi;
    return std::atan(float(p - 384) / float(512 - p)) - kPi / 2.0f;
}

void Alu_ApplySpeakerLayout(const char* key, const char* text, float* angles, const int32_t* speakers,
                            int32_t count) {
    // Text past 255 characters is ignored, even if that cuts an item short.
    const std::string layout = std::string(text).substr(0, 255);
    size_t at = 0;
    while (at < layout.size()) {
        size_t end = layout.find(',', at);
        if (end == std::string::npos) end = layout.size();
        ApplyItem(key, layout.substr(at, end - at), angles, speakers, count);
        // Skipping runs of separators means "fl=-30,, fr=30" yields two items and no empty one.
        at = end;
        while (at < layout.size() && (layout[at] == ',' || layout[at] == ' ')) ++at;
    }
}

void SetSpeakerArrangement(const char* key, float* angles, int32_t* speakers, int32_t count) {
    const char* text = ConfigValueText(nullptr, key, "");
    // Returning here also skips the sort, so the caller's default angles must already ascend.
    if (!text || !*text) return;
    Alu_ApplySpeakerLayout(key, text, angles, speakers, count);
    // Selection sort by angle; on equal angles the earlier speaker stays first.
    for (int32_t i = 0; i < count; ++i) {
        int32_t least = i;
        for (int32_t j = i + 1; j < count; ++j) {
            if (angles[j] < angles[least]) least = j;
        }
        if (least == i) continue;
        // Angle and speaker number are swapped together, since both arrays share one index.
        std::swap(angles[i], angles[least]);
        std::swap(speakers[i], speakers[least]);
    }
}

void aluInitPanning(ALCdevice_struct* device) {
    // Every device is still 16-bit stereo when its panning is set up.
    device->numChan = 2;
    float angles[kMaxSpeakers] = {-kPi / 2.0f, kPi / 2.0f};
    device->speakers[0] = 0;
    device->speakers[1] = 1;
    SetSpeakerArrangement("layout", angles, device->speakers, device->numChan);

    const int32_t count = device->numChan;
    const int32_t last = count - 1;
    for (int32_t p = 0; p < kPanningPositions; ++p) {
        float* gains = device->panning[p];
        for (int32_t c = 0; c < kMaxSpeakers; ++c) gains[c] = 0.0f;
        if (count == 1) {
            gains[device->speakers[0]] = 1.0f;
            continue;
        }
        float theta = LUTpos2Angle(p);
        int32_t s = 0;
        while (s < last && !(angles[s] <= theta && theta < angles[s + 1])) ++s;
        if (s < last) {
            // Equal neighbouring angles form an empty interval that the search never selects, so
            // the divisor is not 0. The cosine and sine keep the summed squares of both gains at
            // 1: in default stereo, theta 0 gives alpha π/4 and about 0.707 each.
            const float alpha = kPi / 2.0f * (theta - angles[s]) / (angles[s + 1] - angles[s]);
            gains[device->speakers[s]] = std::cos(alpha);
            gains[device->speakers[s + 1]] = std::sin(alpha);
        } else {
            // Between the last speaker and, round the back, the first.
            if (theta < angles[0]) theta += 2.0f * kPi;
            // The gap is measured across ±π. In default stereo, position 256 has theta -π, raised
            // to π above, so alpha is π/2 × (π/2) / π = π/4.
            const float alpha = kPi / 2.0f * (theta - angles[last]) / (2.0f * kPi + angles[0] - angles[last]);
            gains[device->speakers[last]] = std::cos(alpha);
            gains[device->speakers[0]] = std::sin(alpha);
        }
    }
}
