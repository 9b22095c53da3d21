#include "output.hpp"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

#include <lindhard/model/filling.hpp>

namespace lindhard::cli {

namespace {

namespace fs = std::filesystem;

std::string reason(int error) { return error != 0 ? std::strerror(error) : "the write failed"; }
std::string reason() { return reason(errno); }

// The temporary file that SIGINT or SIGTERM must remove, prepared before it
// exists so that the handler only reads it; empty when there is none.
char pending_temporary[PATH_MAX + 1] = "";

extern "C" void remove_temporary_and_die(int signal_number) {
  if (pending_temporary[0] != '\0') ::unlink(pending_temporary);
  // SA_RESETHAND has restored the default action, and SA_NODEFER lets it act
  // now: the program dies of the signal, as its caller expects (status 128 +
  // the signal's number in a shell).
  ::raise(signal_number);
  ::_exit(128 + signal_number);
}

constexpr int cleaned_signals[] = {SIGINT, SIGTERM};

void install_signal_handlers() {
  for (const int signal_number : cleaned_signals) {
    struct sigaction current {};
    ::sigaction(signal_number, nullptr, &current);
    if (current.sa_handler == SIG_IGN) continue;  // nohup and background jobs keep ignoring it
    struct sigaction action {};
    action.sa_handler = remove_temporary_and_die;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    ::sigaction(signal_number, &action, nullptr);
  }
}

// Holds SIGINT and SIGTERM back while the temporary file and the name the
// handler removes change together; a signal that arrived meanwhile acts on
// leaving the scope.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    ::sigemptyset(&held);
    for (const int signal_number : cleaned_signals) ::sigaddset(&held, signal_number);
    ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
  }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
  ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

 private:
  sigset_t previous_;
};

// What --output names, links followed.
struct Destination {
  enum class Kind { missing, regular, other } kind;
  std::string path;  // the end of the links (missing, regular), or the name as given (other)
  mode_t mode = 0;   // a regular file's permissions, which its replacement keeps
};

Destination destination(const std::string& given) {
  struct stat status {};
  if (::stat(given.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) throw UsageError("--output: " + given + " is a folder");
    // The system opens a device or FIFO through any link, /proc's included.
    if (!S_ISREG(status.st_mode)) return {Destination::Kind::other, given};
  } else if (errno != ENOENT) {
    throw UsageError("--output: cannot use " + given + ": " + reason());
  }
  // A regular file or nothing at the end of the links: find that end's name,
  // which the replacement takes (a dangling link's target is created).
  fs::path path(given);
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code error;
    const fs::file_status link = fs::symlink_status(path, error);
    if (link.type() == fs::file_type::not_found) return {Destination::Kind::missing, path.string()};
    if (link.type() != fs::file_type::symlink) {
      return {Destination::Kind::regular, path.string(), mode_t(status.st_mode & 07777)};
    }
    const fs::path next = fs::read_symlink(path, error);
    if (error) throw UsageError("--output: cannot follow " + given + ": " + error.message());
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  throw UsageError("--output: cannot follow " + given + ": " + std::strerror(ELOOP));
}

}  // namespace

Output::Output(const std::string& path, bool force) : path_(path) {
  if (path == "-") {
    stream_ = stdout;
    return;
  }
  const Destination to = destination(path);
  if (to.kind == Destination::Kind::other) {
    // O_NOCTTY: writing to a terminal's device must not make it ours.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 || (stream_ = ::fdopen(fd, "w")) == nullptr) {
      const int error = errno;
      if (fd >= 0) ::close(fd);
      throw UsageError("--output: cannot open " + path + ": " + reason(error));
    }
    kind_ = Kind::in_place;
    return;
  }
  if (to.kind == Destination::Kind::regular && !force &&
      ((to.mode & 0222) == 0 || ::access(to.path.c_str(), W_OK) != 0)) {
    throw UsageError("--output: " + path + " is write-protected; give --force to replace it");
  }
  kind_ = Kind::replaced;
  target_ = to.path;
  // Beside the target, so that the rename stays within one file system.
  const fs::path target(target_);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const std::string pattern = (folder / ("." + target.filename().string() + ".partial-XXXXXX")).string();
  if (pattern.size() > PATH_MAX) throw UsageError("--output: cannot create " + path + ": " + std::strerror(ENAMETOOLONG));
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  install_signal_handlers();
  int fd = -1;
  {
    const SignalsHeld held;
    fd = ::mkstemp(name.data());
    if (fd < 0) throw UsageError("--output: cannot create " + path + ": " + reason());
    temporary_ = name.data();
    std::memcpy(pending_temporary, name.data(), name.size());
  }
  // mkstemp makes the file private; a replaced file keeps its permissions, a
  // new one gets those any new file of this user would get.
  mode_t mode = to.mode;
  if (to.kind == Destination::Kind::missing) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ::fchmod(fd, mode);
  stream_ = ::fdopen(fd, "w");
  if (stream_ == nullptr) {
    const int error = errno;
    ::close(fd);
    throw UsageError("--output: cannot create " + path + ": " + reason(error));  // the destructor removes it
  }
}

Output::~Output() {
  if (kind_ == Kind::standard_output) return;
  if (stream_ != nullptr) std::fclose(stream_);
  if (!temporary_.empty()) {  // not committed: the partial file goes
    const SignalsHeld held;
    ::unlink(temporary_.c_str());
    pending_temporary[0] = '\0';
  }
}

void Output::check() const {
  if (std::ferror(stream_) == 0) return;
  if (kind_ == Kind::standard_output) throw WriteError("cannot write to standard output: " + reason());
  throw WriteError("--output: cannot write " + path_ + ": " + reason());
}

void Output::commit() {
  std::fflush(stream_);  // a failure shows in ferror, its reason in errno
  check();
  if (kind_ == Kind::standard_output) return;
  // A device or FIFO has nothing to sync; a file is on disk before its name is.
  const bool synced = kind_ == Kind::in_place || ::fsync(::fileno(stream_)) == 0;
  int error = synced ? 0 : errno;
  if (std::fclose(stream_) != 0 && error == 0) error = errno == 0 ? EIO : errno;
  stream_ = nullptr;
  if (error != 0) throw WriteError("--output: cannot write " + path_ + ": " + reason(error));
  if (kind_ == Kind::in_place) return;
  const SignalsHeld held;
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    throw WriteError("--output: cannot write " + path_ + ": " + reason());
  }
  temporary_.clear();
  pending_temporary[0] = '\0';
}

std::string number(double value) {
  char text[32];
  for (int digits = 6; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (std::strtod(text, nullptr) == value || std::isnan(value)) break;
  }
  return text;
}

bool past_instability(double hubbard_u, std::complex<double> chi0) {
  const double u_chi0 = hubbard_u * chi0.real();
  return 1.0 - u_chi0 <= 0.0 || 1.0 + u_chi0 <= 0.0;
}

void write_header(std::FILE* out, const std::string& columns, const std::string& subcommand,
                  const ModelOptions& options, const BandModel& m) {
  const Uses& uses = options.uses;
  const bool list = uses.interactions == Interactions::list;
  const bool held_density = list && options.density_given();
  const bool table = options.band_given();
  std::string u = number(m.hubbard_u);
  if (list) {
    u.clear();
    for (const double each : options.interactions) u += (u.empty() ? "" : ",") + number(each);
  } else if (uses.interactions == Interactions::none) {
    u = "unused";
  }
  const std::string beta = uses.beta ? number(m.beta) : "searched";
  const std::string mu = held_density ? "solved at every temperature" : number(m.chemical_potential);
  std::fprintf(out, "%s\n", columns.c_str());
  std::fprintf(out, "# lindhard-rpa %s %s\n", LINDHARD_VERSION, subcommand.c_str());
  std::fprintf(out, "# command: %s\n", command_line().c_str());
  if (table) {
    std::string shape;
    for (const int extent : m.band.extents()) shape += (shape.empty() ? "" : "x") + std::to_string(extent);
    std::fprintf(out, "# model: band=%s shape=%s beta=%s hubbard_u=%s chemical_potential=%s\n",
                 one_line(options.band).c_str(), shape.c_str(), beta.c_str(), u.c_str(), mu.c_str());
  } else {
    const ModelParameters& p = options.model;
    std::fprintf(out,
                 "# model: lattice_size=%d beta=%s hubbard_u=%s hopping=%s next_hopping=%s energy_offset=%s "
                 "chemical_potential=%s\n",
                 p.lattice_size, beta.c_str(), u.c_str(), number(p.hopping).c_str(), number(p.next_hopping).c_str(),
                 number(p.energy_offset).c_str(), mu.c_str());
  }
  if (held_density) {
    std::fprintf(out, "# density: %s per site and spin, held fixed (--density)\n", number(options.density).c_str());
  } else if (list) {
    // Held mu, searched beta: the density changes with T, so each row gives
    // its own at T* (column density), none a single value here.
    std::fputs("# density: per site and spin at T*, on each row (column density)\n", out);
  } else {
    std::fprintf(out, "# density: %s per site and spin%s\n", number(density(m)).c_str(),
                 options.density_given()
                     ? (" (chemical_potential solved for --density " + number(options.density) + ")").c_str()
                     : "");
  }
  if (table) {
    std::fprintf(out,
                 "# band: the table of --band, eps at the reduced momenta k = 2 pi (i/L1, j/L2%s) minus "
                 "chemical_potential; k + q by index modulo each extent; N = %zu momenta\n",
                 m.band.dimensions() == 3 ? ", l/L3" : "", m.band.points());
  } else {
    std::fputs(
        "# band: eps(k) = 2t (cos kx + cos ky) + 4t' cos kx cos ky + energy_offset - chemical_potential on "
        "k = (i, j) 2 pi/L; energies in units of |t|, momenta in 1/a, k_B = 1\n",
        out);
  }
  std::fprintf(out,
               "# conventions: chi0(q, z) = (1/%s) sum_k [f(eps(k+q)) - f(eps(k))] / (z - eps(k+q) + eps(k)), "
               "no sign in front and no spin factor (chi0 > 0 on the Matsubara axis); chi_s = chi0 / (1 - U chi0), "
               "chi_c = chi0 / (1 + U chi0); Stoner criterion U chi0(q*, 0) = 1 (2 in codes with a spin factor 2 "
               "in chi0)\n",
               table ? "N" : "L^2");
}

void write_degenerate_terms(std::FILE* out, DegenerateTerms degenerate) {
  std::fputs(degenerate == DegenerateTerms::drop
                 ? "# degenerate terms: drop (a term with an exactly zero denominator is skipped)\n"
                 : "# degenerate terms: limit (at z = 0 a term with eps(k+q) = eps(k) to rounding is -f'(eps) = "
                   "beta f (1 - f))\n",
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
