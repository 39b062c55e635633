// A reference for the start-up and memory figures: a program that does
// nothing but write one byte and wait for one key, linked against ncursesw,
// the one library zwerpel links (SDL2, libasound and zlib it loads only when
// it needs them). The time to its first byte and its peak memory are what
// the library costs before the program's own code runs.
#include <curses.h>
#include <unistd.h>

int main() {
    // One call into the library, so that the linker keeps it.
    if (curses_version() == nullptr) return 1;
    if (write(STDOUT_FILENO, "x", 1) != 1) return 1;
    char key;
    return read(STDIN_FILENO, &key, 1) == 1 ? 0 : 1;
}
