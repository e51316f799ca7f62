// A scratch directory for one test, removed with everything in it.
#ifndef FILEVER_TESTS_TEMP_DIR_H
#define FILEVER_TESTS_TEMP_DIR_H

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

class TempDir {
public:
    TempDir() : TempDir(DefaultBase()) {}
    // A scratch directory inside base, for a test that needs a particular
    // file system.
    explicit TempDir(const std::string &base) {
        std::string pattern = base + "/filever-test-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a scratch directory in " + base);
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &Path() const { return path_; }
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }

    // Writes a file of these bytes and returns its path.
    std::string Write(const std::string &name, const std::string &bytes) const {
        const std::string path = *this / name;
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            throw std::runtime_error("cannot write " + path);
        return path;
    }

private:
    static std::string DefaultBase() {
        const char *base = std::getenv("TMPDIR");
        return base != nullptr && *base != '\0' ? base : "/tmp";
    }

    std::string path_;
};

#endif  // FILEVER_TESTS_TEMP_DIR_H
