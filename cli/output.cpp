#include "output.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace lindhard::cli {

namespace {

std::string reason() { return std::strerror(errno); }

}  // namespace

Output::Output(const std::string& path) : path_(path) {
  if (path.empty()) {
    stream_ = stdout;
    return;
  }
  namespace fs = std::filesystem;
  const fs::path target(path);
  std::error_code error;
  if (fs::is_directory(target, error)) throw UsageError("--output: " + path + " is a folder");
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const std::string name = target.filename().string();
  std::string pattern = (folder / ("." + name + ".partial-XXXXXX")).string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int fd = ::mkstemp(buffer.data());
  if (fd < 0) throw UsageError("--output: cannot create " + path + ": " + reason());
  temporary_ = buffer.data();
  // mkstemp makes the file private; the result gets the permissions any new
  // file of this user would get.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  stream_ = ::fdopen(fd, "w");
  if (stream_ == nullptr) {
    ::close(fd);
    ::unlink(temporary_.c_str());
    throw UsageError("--output: cannot create " + path + ": " + reason());
  }
}

Output::~Output() {
  if (!temporary_.empty()) {  // not committed: the partial file goes
    if (stream_ != nullptr) std::fclose(stream_);
    ::unlink(temporary_.c_str());
  }
}

void Output::commit() {
  if (temporary_.empty()) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      throw WriteError("cannot write to standard output: " + reason());
    }
    return;
  }
  const bool written = std::fflush(stream_) == 0 && !std::ferror(stream_) && ::fsync(::fileno(stream_)) == 0;
  const int saved = errno;
  const bool closed = std::fclose(stream_) == 0;
  stream_ = nullptr;
  if (!written || !closed) {
    errno = written ? errno : saved;
    throw WriteError("--output: cannot write " + path_ + ": " + reason());
  }
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    throw WriteError("--output: cannot write " + path_ + ": " + reason());
  }
  temporary_.clear();
}

Progress::Progress()
    : terminal_(::isatty(STDERR_FILENO) == 1), start_(std::chrono::steady_clock::now()), last_draw_(start_) {}

Progress::~Progress() {
  if (drawn_) std::fputs("\r\033[K", stderr);  // the bar leaves no trace
}

void Progress::update(std::size_t done, std::size_t total) {
  if (!terminal_ || total == 0) return;
  using namespace std::chrono_literals;
  const auto now = std::chrono::steady_clock::now();
  if (now - start_ < 1s || (drawn_ && now - last_draw_ < 100ms && done < total)) return;
  last_draw_ = now;
  drawn_ = true;
  constexpr int width = 40;
  const int filled = static_cast<int>(width * done / total);
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.resize(width, '.');
  std::fprintf(stderr, "\r[%s] %3d%%", bar.c_str(), static_cast<int>(100 * done / total));
  std::fflush(stderr);
}

}  // namespace lindhard::cli
