// The 4:3 monitor every mode was made for: how tall a picture is shown and which of its rows
// each shown row repeats. The window scales the screen by it, and the recordings are written
// by it, so a GIF looks as the window does.
#pragma once

// Every mode was made for a 4:3 monitor: a picture `mode_width` wide is shown
// mode_width * 3 / 4 tall whatever its row count (320 x 200 as 320 x 240).
int display_height(int mode_width);

// The mode's row that row `display_row` of a picture `shown_height` tall shows: the row under
// the shown row's centre (320 x 200 at 240 rows repeats rows 2, 7, 12, ...).
int display_source_row(int display_row, int mode_height, int shown_height);
