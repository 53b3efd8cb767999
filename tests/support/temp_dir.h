// A private temporary directory for a test, removed with everything in it
// when the test ends.
#pragma once
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

namespace fdtest {

class TempDir {
 public:
  // Throws when there is no directory: a test that went on would write
  // its files next to the root instead.
  TempDir() {
    char name[] = "/tmp/pruefplatz-test-XXXXXX";
    if (!::mkdtemp(name)) throw std::system_error(errno, std::generic_category(), name);
    path_ = name;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace fdtest
