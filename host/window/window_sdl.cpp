// host/window/window_sdl.cpp: the SDL window that carries the OpenGL context.
#include "host/window/window.h"
#include "host/window/window_sdl.h"

struct HostWindow {
    SDL_Window* sdl;
};

HostWindow* HostWindow_Create(const char* title, int width, int height, bool visible, std::string* whyNot) {
    // Each window holds one reference on the video subsystem, so SDL shuts it down with the last one.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (whyNot) *whyNot = SDL_GetError();
        return nullptr;
    }
    // Drawing goes to framebuffer objects; the window's own buffer only receives the presented image.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | (visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    SDL_Window* sdl = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       width > 0 ? width : 640, height > 0 ? height : 480, flags);
    if (!sdl) {
        if (whyNot) *whyNot = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    return new HostWindow{sdl};
}

void HostWindow_Destroy(HostWindow* window) {
    if (!window) return;
    SDL_DestroyWindow(window->sdl);
    delete window;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void HostWindow_GetDrawableSize(HostWindow* window, int* width, int* height) {
    SDL_GL_GetDrawableSize(window->sdl, width, height);
}

void HostWindow_Show(HostWindow* window) { SDL_ShowWindow(window->sdl); }

void HostWindow_SetFullscreen(HostWindow* window, bool on) {
    SDL_SetWindowFullscreen(window->sdl, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void HostWindow_SetClientRect(HostWindow* window, int x, int y, int width, int height) {
    SDL_SetWindowSize(window->sdl, width, height);
    SDL_SetWindowPosition(window->sdl, x, y);
}

void HostWindow_GetPosition(HostWindow* window, int* x, int* y) { SDL_GetWindowPosition(window->sdl, x, y); }

SDL_Window* HostWindow_GetSdlWindow(HostWindow* window) { return window ? window->sdl : nullptr; }
