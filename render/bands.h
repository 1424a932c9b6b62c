// Bands of a frame's rows for a frame drawn by several workers (solid.cpp, wire.cpp), and the
// lists of what each band draws. More bands than workers, taken by the workers one after
// another as each finishes one, so that a band of many pixels or a worker kept off its core
// for a while costs the frame less. Each band's primitives are listed while the workers set out
// their shares, so the split is chosen before the frame's own reach is known: by the previous
// frame's dirty band (topy, bottomy), which moves little from one frame to the next. Reads
// topy and bottomy; writes only its own structures.
#pragma once

#include <cstddef>
#include <cstdint>

#include "display/limits.h"
#include "render/workers.h"
#include "scene/scene.h"

constexpr uint32_t BANDS_PER_WORKER = 2;
constexpr uint32_t BANDS_MAX = WORKERS_MAX * BANDS_PER_WORKER;

struct RowBands {
    uint32_t count;                    // bands: BANDS_PER_WORKER per worker
    int32_t first[BANDS_MAX + 1];      // band b: rows first[b] .. first[b + 1] - 1
    uint8_t at_row[FRAME_MAX_ROWS];    // the band holding each row of the frame

    // Splits rows 0 .. rows - 1 (1..FRAME_MAX_ROWS) for `workers` workers (2..WORKERS_MAX):
    // the previous frame's dirty band evenly, the first band reaching up to row 0 and the
    // last down to the frame's bottom, so that together they hold every row; with no previous
    // band to go by, the whole frame evenly.
    void split(uint32_t workers, int32_t rows);
};

// Each band's items, listed by every worker for its share of the frame's items. Worker w's
// items for band b lie at items + w's region + b's offset: w's region starts at (its share's
// first item) * bands and has room for each item of its share in every band, so the workers
// write side by side without meeting. Read in worker order, a band's items come in the order
// of the shares, each in the order its worker listed them.
template <class Item, uint32_t CAPACITY>
struct BandLists {
    Item items[std::size_t(CAPACITY) * BANDS_MAX];
    uint32_t at[WORKERS_MAX][BANDS_MAX];      // [worker][band]: first item
    uint32_t count[WORKERS_MAX][BANDS_MAX];   // [worker][band]: items

    // Worker w listing its share, which starts at item `first` and holds `share` of them (at
    // most CAPACITY in all), for `bands` bands: add(b, item) for each band an item reaches, in
    // order, then finish(). The counts are kept on the worker's own stack until then: the
    // counts of the workers side by side share cache lines.
    class Writer {
    public:
        Writer(BandLists& lists, uint32_t w, uint32_t first, uint32_t share, uint32_t bands)
            : lists_(lists), w_(w), share_(share), bands_(bands), region_(lists.items + std::size_t(first) * bands) {
            for (uint32_t b = 0; b < bands; b++) lists.at[w][b] = first * bands + b * share;
        }
        void add(uint32_t b, const Item& item) { region_[b * share_ + listed_[b]++] = item; }
        void finish() {
            for (uint32_t b = 0; b < bands_; b++) lists_.count[w_][b] = listed_[b];
        }

    private:
        BandLists& lists_;
        const uint32_t w_, share_, bands_;
        Item* const region_;
        uint32_t listed_[BANDS_MAX] = {};
    };

    // Calls visit(item) for band b's items of all `workers` workers, in worker order.
    template <class Visit>
    void for_each(uint32_t b, uint32_t workers, Visit visit) const {
        for (uint32_t i = 0; i < workers; i++) {
            const Item* item = items + at[i][b];
            for (const Item* end = item + count[i][b]; item < end; item++) visit(*item);
        }
    }
};

// The lists of the frame being drawn, solid or wireframe (never both at once): triangle numbers.
extern BandLists<uint32_t, MAXPOLYS> band_items;
