// A reference for the start-up and memory figures: a program that does
// nothing but write one byte and wait for one key, linked against the same
// libraries as zwerpel (with PROBE_SDL) or against ncursesw alone. The time
// to its first byte and its peak memory are what the libraries cost before
// the program's own code runs.
#include <curses.h>
#include <unistd.h>
#ifdef PROBE_SDL
#include <SDL.h>
#endif

int main() {
    // One call into each library, so that the linker keeps it.
    if (curses_version() == nullptr) return 1;
#ifdef PROBE_SDL
    SDL_version version;
    SDL_GetVersion(&version);
#endif
    if (write(STDOUT_FILENO, "x", 1) != 1) return 1;
    char key;
    return read(STDIN_FILENO, &key, 1) == 1 ? 0 : 1;
}
