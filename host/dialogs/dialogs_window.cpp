// host/dialogs/dialogs_window.cpp: the dialog window of the SDL back end: a text, edit fields (none
// for a button box) and a row of buttons, drawn in software on the window's surface with DejaVu Sans
// through FreeType. It is the program's own window, so it goes with the process, and its loop ends
// on a termination signal or the program's quit as well as on an answer.
#include <SDL.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <string>
#include <vector>

#include "host/dialogs/dialogs_backend.h"
#include "host/dialogs/dialogs_sdl.h"
#include "host/system/system_signal.h"

namespace {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kFontPixels = 14, kLineHeight = 20;
constexpr int kWidth = 460, kMargin = 16, kFieldHeight = 24, kFieldGap = 8, kLabelWidth = 90;
constexpr int kButtonWidth = 80, kButtonHeight = 26, kButtonPadding = 20;
constexpr Uint32 kBackground = 0xF0F0F0, kWhite = 0xFFFFFF, kBorder = 0x808080, kFocus = 0x3070D0, kInk = 0x000000,
                 kButtonFace = 0xE0E0E0;

struct Rect {
    int x, y, w, h;
    bool Contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// Code points of UTF-8 text; a broken sequence gives U+FFFD for its first byte.
std::vector<uint32_t> CodePoints(const std::string& text) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < text.size();) {
        const auto c = uint8_t(text[i]);
        const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra <= 0 || i + size_t(extra) >= text.size()) {
            out.push_back(extra == 0 ? c : 0xFFFD);
            ++i;
            continue;
        }
        uint32_t cp = c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) cp = cp << 6 | (uint8_t(text[i + size_t(k)]) & 0x3F);
        out.push_back(cp);
        i += size_t(extra) + 1;
    }
    return out;
}

class DialogWindow {
public:
    DialogWindow(const char* caption, const char* prompt, HostDialogField* fields, int count, const char* const* buttons,
                 int buttonCount, int defaultButton, int escapeButton)
        : fields_(fields), count_(count), defaultButton_(defaultButton), escapeButton_(escapeButton) {
        for (int i = 0; i < count; ++i) edits_.push_back(fields[i].text);
        if (FT_Init_FreeType(&library_) != 0) return;
        if (FT_New_Face(library_, kFontPath, 0, &face_) != 0) return;
        FT_Set_Pixel_Sizes(face_, 0, kFontPixels);
        // The buttons right-aligned in one row, each at least kButtonWidth wide.
        std::vector<int> widths;
        int rowWidth = 0;
        for (int i = 0; i < buttonCount; ++i) {
            widths.push_back(std::max(kButtonWidth, TextWidth(buttons[i]) + kButtonPadding));
            rowWidth += widths.back() + (i ? kFieldGap : 0);
        }
        width_ = std::max(kWidth, rowWidth + 2 * kMargin);
        WrapPrompt(prompt);
        // A text taller than the screen is cut: the window and its buttons stay on it.
        SDL_Rect usable{0, 0, 0, 0};
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0) {
            const int room = usable.h - 2 * kMargin - kButtonHeight - count * (kFieldHeight + kFieldGap) - 3 * kFieldGap - 64;
            const size_t most = size_t(std::max(room / kLineHeight, 3));
            if (promptLines_.size() > most) {
                promptLines_.resize(most);
                promptLines_.back() = "...";
            }
        }
        const int fieldsTop = kMargin + int(promptLines_.size()) * kLineHeight + (promptLines_.empty() ? 0 : kFieldGap);
        bool labels = false;
        for (int i = 0; i < count; ++i) labels = labels || (fields[i].label && *fields[i].label);
        const int left = kMargin + (labels ? kLabelWidth : 0);
        for (int i = 0; i < count; ++i)
            fieldRects_.push_back({left, fieldsTop + i * (kFieldHeight + kFieldGap), width_ - kMargin - left, kFieldHeight});
        const int buttonsTop = fieldsTop + count * (kFieldHeight + kFieldGap) + kFieldGap;
        int x = width_ - kMargin - rowWidth;
        for (int i = 0; i < buttonCount; ++i) {
            buttons_.push_back({x, buttonsTop, widths[size_t(i)], kButtonHeight});
            labels_.push_back(buttons[i]);
            x += widths[size_t(i)] + kFieldGap;
        }
        window_ = SDL_CreateWindow(caption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width_,
                                   buttonsTop + kButtonHeight + kMargin, SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_HIDDEN);
        // The surface is the window system's own, not a GL texture: a dialog needs no GL driver,
        // and SDL would remake the window for one. Made while hidden either way, so the window
        // the player sees is mapped once and never swapped under keys already typed into it.
        if (window_) {
            const char* hint = SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
            const std::string saved = hint ? hint : "";
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            SDL_GetWindowSurface(window_);
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, hint ? saved.c_str() : nullptr);
        }
    }

    ~DialogWindow() {
        // The typed texts may hold a password: they are wiped, not only freed.
        for (std::string& e : edits_) std::fill(e.begin(), e.end(), '\0');
        if (window_) SDL_DestroyWindow(window_);
        if (face_) FT_Done_Face(face_);
        if (library_) FT_Done_FreeType(library_);
    }

    bool Ready() const { return window_ != nullptr; }

    // The index of the button pressed: Return presses the default button, Escape, the close box, a
    // termination signal and the program's quit request the escape button. The fields take the
    // edits only for the default button.
    int Run() {
        SDL_ShowWindow(window_);
        SDL_RaiseWindow(window_);
        if (count_ > 0) SDL_StartTextInput();
        const Uint32 id = SDL_GetWindowID(window_);
        Draw();
        int answer = -1;
        // An end of the program asked for while the dialog is up: left in the queue for the game.
        bool passOn = false;
        SDL_Event passed{};
        while (answer < 0) {
            if (System_TerminationPending()) {
                answer = escapeButton_;
                break;
            }
            SDL_Event e;
            if (!SDL_WaitEventTimeout(&e, 100)) continue;
            if (e.type == SDL_QUIT) {
                passOn = true;
                passed = e;
                answer = escapeButton_;
            } else if (e.type == SDL_WINDOWEVENT && e.window.windowID == id) {
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) answer = escapeButton_;
                else Draw();
            } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) {
                passOn = true;
                passed = e;
                answer = escapeButton_;
            } else if (e.type == SDL_TEXTINPUT && e.text.windowID == id && count_ > 0) {
                edits_[size_t(focus_)] += e.text.text;
                Draw();
            } else if (e.type == SDL_KEYDOWN && e.key.windowID == id) {
                answer = OnKey(e.key.keysym.sym);
                Draw();
            } else if (e.type == SDL_MOUSEBUTTONDOWN && e.button.windowID == id && e.button.button == SDL_BUTTON_LEFT) {
                answer = OnClick(e.button.x, e.button.y);
                Draw();
            }
        }
        if (count_ > 0) SDL_StopTextInput();
        SDL_HideWindow(window_);
        if (passOn) SDL_PushEvent(&passed);
        if (answer == defaultButton_) {
            for (int i = 0; i < count_; ++i) fields_[i].text = edits_[size_t(i)];
        }
        return answer;
    }

private:
    int OnKey(SDL_Keycode key) {
        if (key == SDLK_RETURN || key == SDLK_KP_ENTER) return defaultButton_;
        if (key == SDLK_ESCAPE) return escapeButton_;
        if (count_ == 0) return -1;
        if (key == SDLK_TAB) focus_ = (focus_ + 1) % count_;
        if (key == SDLK_BACKSPACE) {
            std::string& e = edits_[size_t(focus_)];
            // Drop the last whole UTF-8 character.
            while (!e.empty() && (uint8_t(e.back()) & 0xC0) == 0x80) e.pop_back();
            if (!e.empty()) e.pop_back();
        }
        return -1;
    }

    int OnClick(int x, int y) {
        for (size_t i = 0; i < buttons_.size(); ++i) {
            if (buttons_[i].Contains(x, y)) return int(i);
        }
        for (int i = 0; i < count_; ++i) {
            if (fieldRects_[size_t(i)].Contains(x, y)) focus_ = i;
        }
        return -1;
    }

    int TextWidth(const std::string& text) {
        int width = 0;
        for (uint32_t cp : CodePoints(text)) {
            if (FT_Load_Char(face_, cp, FT_LOAD_DEFAULT) == 0) width += int(face_->glyph->advance.x >> 6);
        }
        return width;
    }

    // Lines at the prompt's own breaks (CR, LF or both), then at blanks to fit the window.
    void WrapPrompt(const char* prompt) {
        const int room = width_ - 2 * kMargin;
        std::string text(prompt);
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find_first_of("\r\n", start);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start), current;
            size_t at = 0;
            while (at <= line.size()) {
                size_t blank = line.find(' ', at);
                if (blank == std::string::npos) blank = line.size();
                const std::string word = line.substr(at, blank - at);
                const std::string joined = current.empty() ? word : current + " " + word;
                if (!current.empty() && TextWidth(joined) > room) {
                    promptLines_.push_back(current);
                    current = word;
                } else {
                    current = joined;
                }
                at = blank + 1;
            }
            if (!current.empty() || !line.empty()) promptLines_.push_back(current);
            if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++end;
            start = end + 1;
        }
    }

    void Fill(SDL_Surface* s, const Rect& r, Uint32 rgb) {
        SDL_Rect sr{r.x, r.y, r.w, r.h};
        SDL_FillRect(s, &sr, SDL_MapRGB(s->format, Uint8(rgb >> 16), Uint8(rgb >> 8), Uint8(rgb)));
    }

    void Frame(SDL_Surface* s, const Rect& r, Uint32 rgb) {
        Fill(s, {r.x, r.y, r.w, 1}, rgb);
        Fill(s, {r.x, r.y + r.h - 1, r.w, 1}, rgb);
        Fill(s, {r.x, r.y, 1, r.h}, rgb);
        Fill(s, {r.x + r.w - 1, r.y, 1, r.h}, rgb);
    }

    // Black text with its baseline at y, blended onto what is there; returns the pen's end.
    int Text(SDL_Surface* s, int x, int y, const std::string& text) {
        SDL_LockSurface(s);
        for (uint32_t cp : CodePoints(text)) {
            if (FT_Load_Char(face_, cp, FT_LOAD_RENDER) != 0) continue;
            const FT_GlyphSlot g = face_->glyph;
            for (unsigned row = 0; row < g->bitmap.rows; ++row) {
                for (unsigned col = 0; col < g->bitmap.width; ++col) {
                    const int px = x + g->bitmap_left + int(col), py = y - g->bitmap_top + int(row);
                    if (px < 0 || py < 0 || px >= s->w || py >= s->h) continue;
                    const int cover = g->bitmap.buffer[row * unsigned(g->bitmap.pitch) + col];
                    Uint32* pixel = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + py * s->pitch) + px;
                    Uint8 r, gr, b;
                    SDL_GetRGB(*pixel, s->format, &r, &gr, &b);
                    const auto mix = [cover](Uint8 c) { return Uint8(c * (255 - cover) / 255); };
                    *pixel = SDL_MapRGB(s->format, mix(r), mix(gr), mix(b));
                }
            }
            x += int(g->advance.x >> 6);
        }
        SDL_UnlockSurface(s);
        return x;
    }

    void Button(SDL_Surface* s, const Rect& r, const char* label) {
        Fill(s, r, kButtonFace);
        Frame(s, r, kBorder);
        Text(s, r.x + (r.w - TextWidth(label)) / 2, r.y + r.h / 2 + kFontPixels / 3, label);
    }

    void Draw() {
        SDL_Surface* s = SDL_GetWindowSurface(window_);
        if (!s || s->format->BytesPerPixel != 4) return;
        Fill(s, {0, 0, s->w, s->h}, kBackground);
        int y = kMargin + kFontPixels;
        for (const std::string& line : promptLines_) {
            Text(s, kMargin, y, line);
            y += kLineHeight;
        }
        for (int i = 0; i < count_; ++i) {
            const Rect& r = fieldRects_[size_t(i)];
            const int baseline = r.y + r.h / 2 + kFontPixels / 3;
            if (fields_[i].label) Text(s, kMargin, baseline, fields_[i].label);
            Fill(s, r, kWhite);
            Frame(s, r, i == focus_ ? kFocus : kBorder);
            const std::string& e = edits_[size_t(i)];
            const std::string shown = fields_[i].secret ? std::string(CodePoints(e).size(), '*') : e;
            const int end = Text(s, r.x + 4, baseline, shown);
            if (i == focus_) Fill(s, {std::min(end + 1, r.x + r.w - 3), r.y + 4, 1, r.h - 8}, kInk);
        }
        for (size_t i = 0; i < buttons_.size(); ++i) Button(s, buttons_[i], labels_[i].c_str());
        SDL_UpdateWindowSurface(window_);
    }

    HostDialogField* fields_;
    int count_;
    std::vector<std::string> edits_;
    std::vector<std::string> promptLines_;
    std::vector<Rect> fieldRects_;
    std::vector<Rect> buttons_;
    std::vector<std::string> labels_;
    int defaultButton_, escapeButton_;
    int width_ = kWidth;
    int focus_ = 0;
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    SDL_Window* window_ = nullptr;
};

}  // namespace

int SdlDialog_Buttons(const char* caption, const char* text, const char* const* buttons, int count, int defaultButton,
                      int escapeButton) {
    if (!SdlDialogs_BeginVideo()) return kHostDialogFailed;
    int answer = kHostDialogFailed;
    {
        DialogWindow window(caption, text, nullptr, 0, buttons, count, defaultButton, escapeButton);
        if (window.Ready()) answer = window.Run();
    }
    SdlDialogs_EndVideo();
    return answer;
}

int SdlDialog_Entry(const char* caption, const char* prompt, HostDialogField* fields, int count) {
    if (!SdlDialogs_BeginVideo()) return kHostDialogFailed;
    const char* const buttons[] = {"OK", "Cancel"};
    int answer = kHostDialogFailed;
    {
        DialogWindow window(caption, prompt, fields, count, buttons, 2, 0, 1);
        if (window.Ready()) answer = window.Run() == 0 ? 1 : 0;
    }
    SdlDialogs_EndVideo();
    return answer;
}
