// The keyboard the window stands in for: SDL's physical key codes as the scan codes of set 1
// that a PC keyboard sends to its controller (the table is shared with the web page).
#pragma once

#include <SDL2/SDL_scancode.h>

#include "frontends/common/set1_keys.h"

Set1Key set1_key(SDL_Scancode scancode);
