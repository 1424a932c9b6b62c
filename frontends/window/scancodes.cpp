// SDL's physical key codes to set-1 scan codes, through the front ends' shared key table.
#include "frontends/window/scancodes.h"

Set1Key set1_key(SDL_Scancode scancode) { return set1_key_of_sdl(int(scancode)); }
