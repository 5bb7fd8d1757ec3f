// game/assets/sound/make_sounds.cpp: synthesises the puzzle's three sound effects and two music loops as
// 16-bit mono 44.1 kHz WAVE files. Run by game/assets/make-sounds.sh, which encodes the music to Ogg.
//
// Usage: mincery_sounds OUT_DIR
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

using Samples = std::vector<double>;

// Same noise on every run, so regenerating changes nothing.
struct Noise {
    uint32_t state = 0x2545F491u;
    double Next() {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 23) - 1.0;
    }
};

size_t Frames(double seconds) { return size_t(std::lround(seconds * kRate)); }

// A short fade at both ends keeps a sound from starting or stopping on a click.
void FadeEnds(Samples& s, double seconds) {
    const size_t n = std::min(s.size() / 2, Frames(seconds));
    for (size_t i = 0; i < n; ++i) {
        const double k = double(i) / double(n);
        s[i] *= k;
        s[s.size() - 1 - i] *= k;
    }
}

Samples Click() {
    Samples s(Frames(0.05));
    Noise noise;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / kRate;
        s[i] = (0.6 * std::sin(2 * kPi * 2200 * t) + 0.25 * noise.Next()) * std::exp(-t * 90);
    }
    FadeEnds(s, 0.001);
    return s;
}

// A soft rising blip for a button under the pointer.
Samples Hover() {
    Samples s(Frames(0.04));
    double phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / kRate;
        phase += 2 * kPi * (1100 + 900 * t / 0.04) / kRate;
        s[i] = 0.4 * std::sin(phase) * std::sin(kPi * t / 0.04);
    }
    return s;
}

// A knife through food onto a board: a bright noise slice and a low thump under it.
Samples Chop() {
    Samples s(Frames(0.15));
    Noise noise;
    double low = 0, phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / kRate;
        const double white = noise.Next();
        low += 0.35 * (white - low);
        phase += 2 * kPi * (140 - 60 * t / 0.15) / kRate;
        s[i] = 0.5 * (white - low) * std::exp(-t * 45) + 0.7 * std::sin(phase) * std::exp(-t * 28);
    }
    FadeEnds(s, 0.003);
    return s;
}

double Hz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// A plucked note: a few soft harmonics with a fast attack and an exponential fall; it ends at zero.
void AddNote(Samples& s, double start, double length, int midi, double level) {
    const size_t first = Frames(start), count = Frames(length);
    const double f = Hz(midi);
    for (size_t i = 0; i < count && first + i < s.size(); ++i) {
        const double t = double(i) / kRate;
        const double attack = std::min(1.0, t / 0.006);
        const double release = std::min(1.0, double(count - i) / double(Frames(0.02)));
        const double tone = std::sin(2 * kPi * f * t) + 0.3 * std::sin(4 * kPi * f * t) + 0.1 * std::sin(6 * kPi * f * t);
        s[first + i] += level * tone * attack * release * std::exp(-t * 3.5);
    }
}

// Chords of four notes arpeggiated in eighths over a bass note per bar. Every note ends inside its
// bar, so the last sample meets the first and the loop is seamless.
Samples Loop(double beat, const std::vector<std::vector<int>>& bars, const std::vector<int>& melody) {
    const double bar = 4 * beat;
    Samples s(Frames(bar * double(bars.size())));
    for (size_t b = 0; b < bars.size(); ++b) {
        const double at = bar * double(b);
        AddNote(s, at, bar, bars[b][0] - 12, 0.22);
        for (int e = 0; e < 8; ++e) {
            const int note = bars[b][size_t(1 + (e % 4 == 3 ? 1 : e % 4))];
            AddNote(s, at + e * beat / 2, beat / 2, note, 0.12);
        }
        for (int q = 0; q < 4; ++q) {
            const int note = melody[b * 4 + size_t(q)];
            if (note > 0) AddNote(s, at + q * beat, beat, note, 0.14);
        }
    }
    return s;
}

bool WriteWave(const std::string& path, const Samples& s) {
    std::vector<uint8_t> out;
    auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i))); };
    auto put16 = [&](uint16_t v) { out.push_back(uint8_t(v)), out.push_back(uint8_t(v >> 8)); };
    auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    const uint32_t dataBytes = uint32_t(s.size() * 2);
    tag("RIFF"), put32(36 + dataBytes), tag("WAVE");
    tag("fmt "), put32(16), put16(1), put16(1), put32(kRate), put32(kRate * 2), put16(2), put16(16);
    tag("data"), put32(dataBytes);
    for (double v : s) put16(uint16_t(int16_t(std::lround(std::max(-1.0, std::min(1.0, v)) * 32767))));
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mincery_sounds OUT_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    // C major: I vi IV V, unhurried; the levels: A minor, a little quicker.
    const Samples menu = Loop(0.5, {{60, 64, 67, 72}, {57, 60, 64, 69}, {53, 57, 60, 65}, {55, 59, 62, 67}},
                              {76, 0, 79, 0, 76, 0, 72, 0, 77, 0, 72, 0, 74, 0, 0, 0});
    const Samples game = Loop(0.4, {{57, 60, 64, 69}, {53, 57, 60, 65}, {48, 52, 55, 60}, {55, 59, 62, 67}},
                              {76, 72, 69, 72, 77, 76, 72, 0, 79, 76, 72, 76, 74, 71, 67, 0});
    const struct {
        const char* file;
        Samples samples;
    } sounds[] = {
        {"snd_click.wav", Click()}, {"snd_mover.wav", Hover()},   {"snd_chop.wav", Chop()},
        {"msc_menu.wav", menu},     {"msc_game.wav", game},
    };
    for (const auto& sound : sounds) {
        if (!WriteWave(dir + "/" + sound.file, sound.samples)) {
            std::fprintf(stderr, "mincery_sounds: cannot write %s/%s\n", dir.c_str(), sound.file);
            return 1;
        }
    }
    return 0;
}
