// The adapter's DAC, VGA style: the palette's 256 entries of 6-bit red, green and blue, reached
// through the index and data ports 0x3C7, 0x3C8 and 0x3C9.
#include <cstring>
#include <mutex>

#include "platform/video.h"
#include "platform/video_internal.h"

namespace {

// The adapter, under the short name its registers are written with here.
VideoAdapter& adapter = video_adapter;

// ---- The port map ---------------------------------------------------------------------------
// One entry per port the adapter answers, with what a read and a write of it do. The handlers
// run with adapter.lock held; any other port belongs to another device.

// 0x3C7 write: the read index (the entry port 0x3C9 reads next), from its red component.
void dac_read_index_out(uint8_t value) {
    adapter.dac_read_index = value;
    adapter.dac_read_component = 0;
    adapter.dac_state = 3;
}
// 0x3C7 read: the DAC state, 3 after a read index was set, 0 after a write index.
uint8_t dac_state_in() { return adapter.dac_state; }

// 0x3C8 write: the write index (the entry port 0x3C9 writes next), from its red component.
void dac_write_index_out(uint8_t value) {
    adapter.dac_write_index = value;
    adapter.dac_write_component = 0;
    adapter.dac_state = 0;
}
// 0x3C8 read: the write index.
uint8_t dac_write_index_in() { return adapter.dac_write_index; }

// 0x3C9 write: the next component of the write entry, red, green, blue; only the low six bits
// are kept. After blue the index moves to the next entry (255 wraps to 0).
void dac_data_out(uint8_t value) {
    adapter.dac[adapter.dac_write_index * 3 + adapter.dac_write_component] = value & 0x3F;
    if (++adapter.dac_write_component == 3) {
        adapter.dac_write_component = 0;
        adapter.dac_write_index++;
    }
}
// 0x3C9 read: the next component of the read entry, with the same auto-increment.
uint8_t dac_data_in() {
    const uint8_t value = adapter.dac[adapter.dac_read_index * 3 + adapter.dac_read_component];
    if (++adapter.dac_read_component == 3) {
        adapter.dac_read_component = 0;
        adapter.dac_read_index++;
    }
    return value;
}

struct PortHandler {
    uint16_t port;
    uint8_t (*read)();
    void (*write)(uint8_t value);
};
constexpr PortHandler PORT_MAP[] = {
    {0x3C7, dac_state_in, dac_read_index_out},         // DAC read index / state
    {0x3C8, dac_write_index_in, dac_write_index_out},  // DAC write index
    {0x3C9, dac_data_in, dac_data_out},                // DAC data, auto-incrementing
};

const PortHandler* port_handler(uint16_t port) {
    for (const PortHandler& handler : PORT_MAP) {
        if (handler.port == port) return &handler;
    }
    return nullptr;
}

}  // namespace

bool video_port_out(uint16_t port, uint8_t value) {
    const PortHandler* handler = port_handler(port);
    if (handler == nullptr) return false;
    std::lock_guard<std::mutex> guard(adapter.lock);
    handler->write(value);
    return true;
}

bool video_port_in(uint16_t port, uint8_t& value) {
    const PortHandler* handler = port_handler(port);
    if (handler == nullptr) return false;
    std::lock_guard<std::mutex> guard(adapter.lock);
    value = handler->read();
    return true;
}

void video_dac_reset() {
    std::memset(adapter.dac, 0, sizeof adapter.dac);
    adapter.dac_write_index = adapter.dac_read_index = 0;
    adapter.dac_write_component = adapter.dac_read_component = 0;
    adapter.dac_state = 0;
}
