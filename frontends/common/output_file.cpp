// Output files: a part file created exclusively beside the name, renamed into place when whole.
#include "frontends/common/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

// Written out to the part file in pieces of this size (the encoders hand over small ones).
constexpr size_t HELD_BYTES = 64 * 1024;

// A part file's name beside PATH. A file name is at most 255 bytes: a long one is shortened
// in the part's name, so that the part file can still be made.
std::string part_name(const std::string& path, unsigned number) {
    size_t slash = path.rfind('/');
    size_t name_at = slash == std::string::npos ? 0 : slash + 1;
    std::string name = path.substr(name_at);
    if (name.size() > 200) name.resize(200);
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".part-%06u", number % 1000000);
    return path.substr(0, name_at) + name + suffix;
}

std::string why(const std::string& path, int error_number) {
    return "cannot write " + path + ": " + std::strerror(error_number);
}

}  // namespace

bool output_name_allowed(const std::string& path, std::string* error) {
    struct stat st;
    if (path.empty()) {
        if (error) *error = "cannot write a file without a name";
        return false;
    }
    if (::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) return true;
    if (error) *error = "cannot write " + path + ": not a regular file";
    return false;
}

bool OutputFile::open(const std::string& path, std::string* error, unsigned mode) {
    abandon();
    path_ = path;
    failure_ = 0;
    held_.clear();
    if (!output_name_allowed(path, error)) return false;
    std::random_device random;
    for (int attempt = 0; attempt < 100; attempt++) {
        part_ = part_name(path, random());
        fd_ = ::open(part_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(mode));
        if (fd_ >= 0) return true;
        if (errno != EEXIST) break;
    }
    int saved = errno;
    part_.clear();
    if (error) *error = why(path, saved);
    return false;
}

// Writes out `size` bytes at `p`, keeping the first failure.
bool OutputFile::put(const uint8_t* p, size_t size) {
    while (failure_ == 0 && size > 0) {
        ssize_t n = ::write(fd_, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failure_ = n < 0 ? errno : EIO;
            break;
        }
        p += n;
        size -= size_t(n);
    }
    return failure_ == 0;
}

bool OutputFile::flush() {
    put(held_.data(), held_.size());
    held_.clear();
    return failure_ == 0;
}

bool OutputFile::write(const void* data, size_t size) {
    if (fd_ < 0 || failure_ != 0) return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // Large pieces go out as they are, not copied.
    if (size >= HELD_BYTES) return flush() && put(bytes, size);
    held_.insert(held_.end(), bytes, bytes + size);
    return held_.size() < HELD_BYTES || flush();
}

std::string OutputFile::failure() const { return failure_ != 0 ? why(path_, failure_) : ""; }

bool OutputFile::commit(std::string* error) {
    if (fd_ < 0) {
        if (error) *error = "cannot write " + path_ + ": it was not started";
        return false;
    }
    flush();
    if (::close(fd_) != 0 && failure_ == 0) failure_ = errno;
    fd_ = -1;
    // The name may have become something else while the file was written.
    if (failure_ == 0 && !output_name_allowed(path_, error)) {
        abandon();
        return false;
    }
    if (failure_ == 0 && std::rename(part_.c_str(), path_.c_str()) != 0) failure_ = errno;
    if (failure_ != 0) {
        if (error) *error = why(path_, failure_);
        abandon();
        return false;
    }
    part_.clear();
    return true;
}

void OutputFile::abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    held_.clear();
    if (!part_.empty()) ::unlink(part_.c_str());
    part_.clear();
}

bool write_whole_file(const std::string& path, const void* data, size_t size, std::string* error, unsigned mode) {
    OutputFile file;
    if (!file.open(path, error, mode)) return false;
    file.write(data, size);
    return file.commit(error);   // says so when the write failed
}

bool move_into_place(const std::string& from, const std::string& path, std::string* error) {
    if (!output_name_allowed(path, error)) return false;
    if (std::rename(from.c_str(), path.c_str()) == 0) return true;
    if (errno != EXDEV) {
        if (error) *error = why(path, errno);
        return false;
    }
    // On another file system: a copy beside PATH, renamed.
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        if (error) *error = "cannot read " + from + ": " + std::strerror(errno);
        return false;
    }
    struct stat st;
    unsigned mode = ::fstat(in, &st) == 0 ? unsigned(st.st_mode & 07777) : 0666;
    OutputFile file;
    bool ok = file.open(path, error, mode);
    char buffer[HELD_BYTES];
    while (ok) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (error) *error = "cannot read " + from + ": " + std::strerror(errno);
            ok = false;
        }
        if (n <= 0) break;
        file.write(buffer, size_t(n));
    }
    ::close(in);
    return ok && file.commit(error);
}

std::string temporary_folder() {
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? folder : "/tmp";
}
