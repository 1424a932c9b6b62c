// Every file the programs and tools write (screenshots, recordings, thumbnails, imported
// models, maps, the font table), written whole or not at all, under one policy for the name:
//
// - The contents go to a part file beside PATH (PATH.part-XXXXXX), created exclusively with
//   the output's mode under the umask: never a name that was there already, so a link planted
//   under it is not followed and two writers of one name never meet.
// - When the file is whole it is renamed to PATH. On any failure the part file is removed and
//   whatever was under PATH is as it was.
// - A PATH that is a symbolic link is replaced: the link itself, never the file it points to.
// - A PATH that exists and is neither a regular file nor a link (a folder, a pipe, a device
//   such as /dev/null) is refused, "cannot write PATH: not a regular file", and left alone.
//
// Every error names PATH: "cannot write PATH: why".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Whether PATH may be written under the policy above; the reason in `error` when not.
bool output_name_allowed(const std::string& path, std::string* error);

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() { abandon(); }

    // Creates the part file for PATH, with `mode` (under the umask) as the finished file's.
    bool open(const std::string& path, std::string* error, unsigned mode = 0666);

    // Adds bytes. After a failure it answers false and keeps the reason for commit.
    bool write(const void* data, size_t size);

    // Writes out what is held, closes the part file and renames it to PATH; on failure removes
    // it and says why.
    bool commit(std::string* error);

    // Removes the part file (nothing under PATH changes). Also when the object goes.
    void abandon();

    // Why a write failed ("cannot write PATH: why"); empty while none has.
    std::string failure() const;

    bool is_open() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }
    const std::string& part_path() const { return part_; }

private:
    bool put(const uint8_t* p, size_t size);
    bool flush();

    int fd_ = -1;
    int failure_ = 0;            // errno of the first failed write
    std::string path_, part_;
    std::vector<uint8_t> held_;  // written out in large pieces
};

// Writes `size` bytes to PATH as one output file.
bool write_whole_file(const std::string& path, const void* data, size_t size, std::string* error,
                      unsigned mode = 0666);

// Puts a finished file FROM at PATH under the same policy: renamed there when on one file
// system, else copied to a part file beside PATH and renamed. FROM is gone afterwards only
// when it was renamed.
bool move_into_place(const std::string& from, const std::string& path, std::string* error);

// The folder for temporary files: TMPDIR when it is set and not empty, else /tmp.
std::string temporary_folder();
