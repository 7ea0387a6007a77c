/* Preloaded into the SDL build by bench/cpu_play.sh, bench/cpu_idle.sh and
   bench/step_timing.sh. It counts the
   program's presentations into a shared 8-byte counter file (PROBE_COUNT names it; the script
   reads it without disturbing the program), writes the name of the renderer that presents
   (or "surface" for the window's own image) into PROBE_RENDERER, with PROBE_KEYS=1 presses
   keys the way a player would: past the intro and the title, then a turn every 0.3 s and
   Enter every 2 s to start the next attempt after a crash, and with PROBE_WINDOWED=1 presses
   Alt+Enter once the game has gone full screen, as a player who wants a window does. With
   PROBE_KEYS=2 it plays one steady game instead: past the intro and the title, T (training)
   and Enter to start, A or Z until the speed is PROBE_SPEED (from the default 7), Shift held
   when PROBE_BOOST=1, and Esc after PROBE_SECONDS. Pushed key events reach the game's event
   layer like the keyboard's. */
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

static void push_key(SDL_Scancode sc, SDL_Keycode key, Uint16 mod, int down)
{
    SDL_Event e;
    SDL_memset(&e, 0, sizeof e);
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
}

static void press_with(SDL_Scancode sc, SDL_Keycode key, Uint16 mod, useconds_t hold)
{
    push_key(sc, key, mod, 1);
    if (hold) usleep(hold);
    push_key(sc, key, mod, 0);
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

static void* steady(void* arg)
{
    (void)arg;
    const char* v = getenv("PROBE_SPEED");
    int speed = v ? atoi(v) : 7;
    v = getenv("PROBE_SECONDS");
    int seconds = v ? atoi(v) : 30;
    /* The intro's two screens, START GAME, the level's title, training, the start: at the
       ticks a headless script gives them. */
    static const unsigned at_ms[6] = {3000, 6000, 10000, 15000, 15300, 15600};
    unsigned now = 0;
    for (int i = 0; i < 6; i++) {
        usleep((at_ms[i] - now) * 1000u);
        now = at_ms[i];
        if (i == 4)
            press(SDL_SCANCODE_T, SDLK_t);
        else
            press(SDL_SCANCODE_RETURN, SDLK_RETURN);
    }
    usleep(300000);
    for (int s = 7; s != speed && speed >= 1 && speed <= 20; s += speed < s ? -1 : 1) {
        if (speed < s)
            press(SDL_SCANCODE_A, SDLK_a);
        else
            press(SDL_SCANCODE_Z, SDLK_z);
        usleep(50000);
    }
    v = getenv("PROBE_BOOST");
    if (v && v[0] == '1') push_key(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, 0, 1);
    sleep((unsigned)seconds);
    press(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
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
    if (keys && (keys[0] == '1' || keys[0] == '2')) {
        pthread_t t;
        if (pthread_create(&t, NULL, keys[0] == '1' ? presser : steady, NULL) == 0)
            pthread_detach(t);
    }
}
