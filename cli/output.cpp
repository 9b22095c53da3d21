#include "output.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <lindhard/model/filling.hpp>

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

std::string number(double value) {
  char text[32];
  for (int digits = 6; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (std::strtod(text, nullptr) == value || std::isnan(value)) break;
  }
  return text;
}

void write_header(std::FILE* out, const std::string& subcommand, const ModelOptions& options,
                  const ModelParameters& m, Interactions interactions) {
  const bool list = interactions == Interactions::list;
  const bool held_density = list && options.density_given();
  std::string u = number(m.hubbard_u);
  if (list) {
    u.clear();
    for (const double each : options.interactions) u += (u.empty() ? "" : ",") + number(each);
  }
  std::fprintf(out, "# lindhard-rpa %s %s\n", LINDHARD_VERSION, subcommand.c_str());
  std::fprintf(out, "# command: %s\n", command_line().c_str());
  std::fprintf(out,
               "# model: lattice_size=%d beta=%s hubbard_u=%s hopping=%s next_hopping=%s energy_offset=%s "
               "chemical_potential=%s\n",
               m.lattice_size, number(m.beta).c_str(), u.c_str(), number(m.hopping).c_str(),
               number(m.next_hopping).c_str(), number(m.energy_offset).c_str(),
               held_density ? "solved at every temperature" : number(m.chemical_potential).c_str());
  if (held_density) {
    std::fprintf(out, "# density: %s per site and spin, held fixed (--density)\n", number(options.density).c_str());
  } else {
    std::fprintf(out, "# density: %s per site and spin%s\n", number(density(m)).c_str(),
                 options.density_given()
                     ? (" (chemical_potential solved for --density " + number(options.density) + ")").c_str()
                     : "");
  }
  std::fputs(
      "# band: eps(k) = 2t (cos kx + cos ky) + 4t' cos kx cos ky + energy_offset - chemical_potential on "
      "k = (i, j) 2 pi/L; energies in units of |t|, momenta in 1/a, k_B = 1\n",
      out);
  std::fputs(
      "# conventions: chi0(q, z) = (1/L^2) sum_k [f(eps(k+q)) - f(eps(k))] / (z - eps(k+q) + eps(k)), "
      "no sign in front and no spin factor (chi0 > 0 on the Matsubara axis); chi_s = chi0 / (1 - U chi0), "
      "chi_c = chi0 / (1 + U chi0); Stoner criterion U chi0(q*, 0) = 1 (2 in codes with a spin factor 2 "
      "in chi0)\n",
      out);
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
