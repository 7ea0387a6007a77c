/* Preloaded into the SDL build by bench/cpu_play.sh and bench/cpu_idle.sh. It counts the
   program's presentations into a shared 8-byte counter file (PROBE_COUNT names it; the script
   reads it without disturbing the program), writes the name of the renderer that presents
   (or "surface" for the window's own image) into PROBE_RENDERER, with PROBE_KEYS=1 presses
   keys the way a player would: past the intro and the title, then a turn every 0.3 s and
   Enter every 2 s to start the next attempt after a crash, and with PROBE_WINDOWED=1 presses
   Alt+Enter once the game has gone full screen, as a player who wants a window does. Pushed
   key events reach the game's event layer like the keyboard's. */
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

static volatile uint64_t* counter;

/* Writes the name of what presents ("surface": the window's own image) once. */
static void name_presenter(const char* name)
{
    static int done;
    if (done) return;
    done = 1;
    const char* path = getenv("PROBE_RENDERER");
    FILE* f = path ? fopen(path, "w") : NULL;
    if (f) {
        fprintf(f, "%s\n", name);
        fclose(f);
    }
}

void SDL_RenderPresent(SDL_Renderer* renderer)
{
    static void (*real)(SDL_Renderer*);
    if (!real) {
        real = (void (*)(SDL_Renderer*))dlsym(RTLD_NEXT, "SDL_RenderPresent");
        SDL_RendererInfo info;
        name_presenter(SDL_GetRendererInfo(renderer, &info) == 0 ? info.name : "?");
    }
    if (counter) __atomic_add_fetch(counter, 1, __ATOMIC_RELAXED);
    real(renderer);
}

int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int numrects)
{
    static int (*real)(SDL_Window*, const SDL_Rect*, int);
    if (!real) {
        real = (int (*)(SDL_Window*, const SDL_Rect*, int))dlsym(RTLD_NEXT,
                                                                 "SDL_UpdateWindowSurfaceRects");
        name_presenter("surface");
    }
    if (counter) __atomic_add_fetch(counter, 1, __ATOMIC_RELAXED);
    return real(window, rects, numrects);
}

static void press_with(SDL_Scancode sc, SDL_Keycode key, Uint16 mod, useconds_t hold)
{
    SDL_Event e;
    SDL_memset(&e, 0, sizeof e);
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
    if (hold) usleep(hold);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    SDL_PushEvent(&e);
}

static void press(SDL_Scancode sc, SDL_Keycode key)
{
    press_with(sc, key, 0, 30000);
}

int SDL_SetWindowFullscreen(SDL_Window* window, Uint32 flags)
{
    static int (*real)(SDL_Window*, Uint32);
    static int windowed;
    if (!real) real = (int (*)(SDL_Window*, Uint32))dlsym(RTLD_NEXT, "SDL_SetWindowFullscreen");
    int rc = real(window, flags);
    const char* want = getenv("PROBE_WINDOWED");
    if (flags && !windowed && want && want[0] == '1') {
        windowed = 1;
        press_with(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT, 0);
    }
    return rc;
}

static void* presser(void* arg)
{
    static const SDL_Scancode turn[4] = {SDL_SCANCODE_DOWN, SDL_SCANCODE_RIGHT, SDL_SCANCODE_UP,
                                         SDL_SCANCODE_LEFT};
    static const SDL_Keycode turn_key[4] = {SDLK_DOWN, SDLK_RIGHT, SDLK_UP, SDLK_LEFT};
    (void)arg;
    sleep(1);
    for (unsigned n = 0;; n++) {
        if (n % 7 == 0)
            press(SDL_SCANCODE_RETURN, SDLK_RETURN);
        else
            press(turn[n % 4], turn_key[n % 4]);
        usleep(270000);
    }
    return NULL;
}

__attribute__((constructor)) static void start(void)
{
    const char* path = getenv("PROBE_COUNT");
    if (path) {
        int fd = open(path, O_RDWR | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0 && ftruncate(fd, 8) == 0) {
            void* p = mmap(NULL, 8, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            if (p != MAP_FAILED) counter = p;
        }
        if (fd >= 0) close(fd);
    }
    const char* keys = getenv("PROBE_KEYS");
    if (keys && keys[0] == '1') {
        pthread_t t;
        if (pthread_create(&t, NULL, presser, NULL) == 0) pthread_detach(t);
    }
}
