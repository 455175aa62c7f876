// Files for tests that run programs: a fresh directory, and small files and scripts in it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

// A new directory under the system's temporary directory, removed with all it holds.
class temp_dir {
public:
    temp_dir() {
        const char* base = getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/rle-test-XXXXXX";
        path_ = pattern;
        if (!mkdtemp(path_.data())) ADD_FAILURE() << "cannot make " << pattern;
    }
    ~temp_dir() {
        std::string command = "rm -rf '" + path_ + "'";
        if (system(command.c_str()) != 0) ADD_FAILURE() << "cannot remove " << path_;
    }
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The whole file, or "<no file>" when there is no regular file to read.
inline std::string read_file(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return "<no file>";
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<no file>";
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline bool exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// An executable shell script with the given body.
inline void write_script(const std::string& path, const std::string& body) {
    write_file(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
}

// A word for the shell, quoted.
inline std::string quoted(const std::string& word) {
    std::string out = "'";
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}
