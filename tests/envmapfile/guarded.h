// Test buffers whose last byte sits just before an inaccessible page, so that any read or
// write past their end stops the test with a fault instead of passing unnoticed.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <vector>

class PageEndBuffer {
public:
    explicit PageEndBuffer(size_t size) : size_(size) {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        data_pages_ = (size + page - 1) / page;
        total_ = (data_pages_ + 1) * page;
        void* base = mmap(nullptr, total_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED) throw std::runtime_error("mmap");
        base_ = static_cast<unsigned char*>(base);
        if (mprotect(base_ + data_pages_ * page, page, PROT_NONE) != 0) throw std::runtime_error("mprotect");
        data_ = base_ + data_pages_ * page - size;
        std::memset(base_, 0xA5, data_pages_ * page);
    }
    PageEndBuffer(const std::vector<unsigned char>& contents) : PageEndBuffer(contents.size()) {
        if (!contents.empty()) std::memcpy(data_, contents.data(), contents.size());
    }
    ~PageEndBuffer() { munmap(base_, total_); }
    PageEndBuffer(const PageEndBuffer&) = delete;
    PageEndBuffer& operator=(const PageEndBuffer&) = delete;

    unsigned char* data() { return data_; }
    size_t size() const { return size_; }
    // Whether the bytes in front of the buffer still hold their fill pattern.
    bool front_untouched() const {
        for (const unsigned char* p = base_; p < data_; p++) {
            if (*p != 0xA5) return false;
        }
        return true;
    }
    std::vector<unsigned char> contents() const { return {data_, data_ + size_}; }

private:
    size_t size_;
    size_t data_pages_ = 0;
    size_t total_ = 0;
    unsigned char* base_ = nullptr;
    unsigned char* data_ = nullptr;
};
