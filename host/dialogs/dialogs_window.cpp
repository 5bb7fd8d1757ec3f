// host/dialogs/dialogs_window.cpp: the dialog window of the SDL back end: a text (wrapped to the
// window, which widens for it within the screen, and scrolled where it is taller than the screen),
// edit fields (none for a button box) and a row of buttons, drawn in software on the window's
// surface with DejaVu Sans through FreeType. It is the program's own window, so it goes with the
// process, and its loop ends on a termination signal or the program's quit as well as on an answer.
#include <SDL.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/dialogs/dialogs_backend.h"
#include "host/dialogs/dialogs_sdl.h"
#include "host/system/system_signal.h"

namespace {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kFontPixels = 14, kLineHeight = 20;
constexpr int kWidth = 460, kMargin = 16, kFieldHeight = 24, kFieldGap = 8, kLabelWidth = 90;
constexpr int kButtonWidth = 80, kButtonHeight = 26, kButtonPadding = 20;
// Kept free around the window on the screen: room for the window manager's frame and title bar.
constexpr int kScreenSideRoom = 64, kScreenTopRoom = 96;
constexpr int kScrollBarWidth = 12, kWheelLines = 3;
constexpr Uint32 kBackground = 0xF0F0F0, kWhite = 0xFFFFFF, kBorder = 0x808080, kFocus = 0x3070D0, kInk = 0x000000,
                 kButtonFace = 0xE0E0E0, kTrack = 0xE4E4E4, kThumb = 0xA0A0A0;

HostDialogLayout LastLayout;

struct Rect {
    int x, y, w, h;
    bool Contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// The code point at byte i of UTF-8 text and its length in bytes; a broken sequence gives U+FFFD
// for its first byte.
uint32_t CodePointAt(const std::string& text, size_t i, size_t* length) {
    const auto c = uint8_t(text[i]);
    const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    *length = 1;
    if (extra == 0) return c;
    if (extra < 0 || i + size_t(extra) >= text.size()) return 0xFFFD;
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) cp = cp << 6 | (uint8_t(text[i + size_t(k)]) & 0x3F);
    *length = size_t(extra) + 1;
    return cp;
}

std::vector<uint32_t> CodePoints(const std::string& text) {
    std::vector<uint32_t> out;
    size_t length = 0;
    for (size_t i = 0; i < text.size(); i += length) out.push_back(CodePointAt(text, i, &length));
    return out;
}

// The text's own lines: broken at CR, LF or CR LF; a break at the very end makes no empty line.
std::vector<std::string> SourceLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++end;
        start = end + 1;
    }
    return lines;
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
        // As wide as the text's longest line, within the screen: longer lines wrap. Taller than the
        // screen, the text scrolls: the window and its buttons stay on the screen.
        SDL_Rect usable{0, 0, 0, 0};
        const bool screenKnown = SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0;
        const std::vector<std::string> source = SourceLines(prompt);
        int longest = 0;
        for (const std::string& line : source) longest = std::max(longest, TextWidth(line));
        const int narrowest = std::max(kWidth, rowWidth + 2 * kMargin);
        const int widest = screenKnown ? std::max(narrowest, usable.w - kScreenSideRoom) : narrowest;
        width_ = std::clamp(longest + 2 * kMargin, narrowest, widest);
        textWidth_ = width_ - 2 * kMargin;
        Wrap(source);
        shownLines_ = int(promptLines_.size());
        if (screenKnown) {
            const int room = usable.h - kScreenTopRoom - 2 * kMargin - kButtonHeight - count * (kFieldHeight + kFieldGap) -
                             2 * kFieldGap;
            const int most = std::max(room / kLineHeight, 3);
            if (shownLines_ > most) {
                // The scroll bar takes its width from the text.
                textWidth_ -= kScrollBarWidth + kFieldGap;
                Wrap(source);
                shownLines_ = most;
            }
        }
        const int fieldsTop = kMargin + shownLines_ * kLineHeight + (promptLines_.empty() ? 0 : kFieldGap);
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
            } else if (e.type == SDL_MOUSEWHEEL && e.wheel.windowID == id) {
                ScrollBy(-e.wheel.y * kWheelLines);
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
        // The text scrolls by line, by page and to either end.
        const int page = std::max(shownLines_ - 1, 1), all = int(promptLines_.size());
        const struct {
            SDL_Keycode key;
            int lines;
        } kScrollKeys[] = {{SDLK_UP, -1}, {SDLK_DOWN, 1}, {SDLK_PAGEUP, -page}, {SDLK_PAGEDOWN, page},
                           {SDLK_HOME, -all}, {SDLK_END, all}};
        for (const auto& k : kScrollKeys) {
            if (key == k.key) {
                ScrollBy(k.lines);
                return -1;
            }
        }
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
        // A click on the scroll bar's track pages towards it.
        const Rect track = Track();
        if (track.w > 0 && track.Contains(x, y)) ScrollBy(y < Thumb().y ? -(shownLines_ - 1) : shownLines_ - 1);
        for (int i = 0; i < count_; ++i) {
            if (fieldRects_[size_t(i)].Contains(x, y)) focus_ = i;
        }
        return -1;
    }

    int Advance(uint32_t cp) {
        const auto known = advances_.find(cp);
        if (known != advances_.end()) return known->second;
        const int advance = FT_Load_Char(face_, cp, FT_LOAD_DEFAULT) == 0 ? int(face_->glyph->advance.x >> 6) : 0;
        advances_[cp] = advance;
        return advance;
    }

    int TextWidth(const std::string& text) {
        int width = 0;
        for (uint32_t cp : CodePoints(text)) width += Advance(cp);
        return width;
    }

    void ScrollBy(int lines) {
        const int last = std::max(int(promptLines_.size()) - shownLines_, 0);
        firstLine_ = std::clamp(firstLine_ + lines, 0, last);
    }

    // The scroll bar beside the text, and its thumb; empty when the whole text is shown.
    Rect Track() const {
        if (shownLines_ >= int(promptLines_.size())) return {0, 0, 0, 0};
        return {width_ - kMargin - kScrollBarWidth, kMargin, kScrollBarWidth, shownLines_ * kLineHeight};
    }
    Rect Thumb() const {
        const Rect track = Track();
        const int all = std::max(int(promptLines_.size()), 1);
        const int height = std::max(track.h * shownLines_ / all, kScrollBarWidth);
        const int last = std::max(all - shownLines_, 1);
        return {track.x, track.y + (track.h - height) * firstLine_ / last, track.w, height};
    }

    // Each of the text's own lines broken to fit the text's width: at the last blank that fits
    // (the blank itself is dropped), or inside a word longer than the width.
    void Wrap(const std::vector<std::string>& source) {
        promptLines_.clear();
        for (const std::string& line : source) {
            size_t start = 0, blank = std::string::npos, length = 0;
            int width = 0, widthThroughBlank = 0;
            for (size_t i = 0; i < line.size();) {
                const int advance = Advance(CodePointAt(line, i, &length));
                if (width + advance > textWidth_ && i > start) {
                    if (blank != std::string::npos) {
                        promptLines_.push_back(line.substr(start, blank - start));
                        start = blank + 1;
                        width -= widthThroughBlank;
                        blank = std::string::npos;
                    } else {
                        promptLines_.push_back(line.substr(start, i - start));
                        start = i;
                        width = 0;
                    }
                    continue;
                }
                width += advance;
                if (line[i] == ' ') {
                    blank = i;
                    widthThroughBlank = width;
                }
                i += length;
            }
            promptLines_.push_back(line.substr(start));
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
        const int end = std::min(firstLine_ + shownLines_, int(promptLines_.size()));
        for (int i = firstLine_; i < end; ++i) {
            Text(s, kMargin, y, promptLines_[size_t(i)]);
            y += kLineHeight;
        }
        const Rect track = Track();
        if (track.w > 0) {
            Fill(s, track, kTrack);
            Fill(s, Thumb(), kThumb);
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
        Record(s->w, s->h);
    }

    void Record(int windowWidth, int windowHeight) {
        HostDialogLayout& l = LastLayout;
        l.lines = promptLines_;
        l.firstShown = firstLine_;
        l.shownCount = std::min(shownLines_, int(promptLines_.size()) - firstLine_);
        l.textWidth = textWidth_;
        l.widestLine = 0;
        for (const std::string& line : promptLines_) l.widestLine = std::max(l.widestLine, TextWidth(line));
        l.windowWidth = windowWidth;
        l.windowHeight = windowHeight;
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
    int textWidth_ = kWidth - 2 * kMargin;
    // The lines shown at once, and the first of them.
    int shownLines_ = 0, firstLine_ = 0;
    std::unordered_map<uint32_t, int> advances_;
    int focus_ = 0;
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    SDL_Window* window_ = nullptr;
};

}  // namespace

const HostDialogLayout& HostDialog_LastLayout() { return LastLayout; }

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
