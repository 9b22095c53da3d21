// lindhard's complex_fft and complex_fft_2d against FFTW 3 (FFTW_ESTIMATE and
// FFTW_MEASURE plans) and KissFFT (double, from its C++ header), in one run.
//
// Every implementation transforms the same random input (uniform in [-1, 1])
// in double precision, in both directions. Plans and tables are made before
// any timing. The machine is shared and noisy, so each size is measured in
// rounds: in every round the implementations run in a freshly shuffled order,
// each for about 2 ms of batches, and the figures quoted are the median and
// the minimum over the rounds of the time per transform. Between batches the
// input is restored untimed, and a batch is short enough that the unnormalised
// transforms (each multiplies the norm by sqrt(N)) cannot overflow.
//
// lindhard and FFTW transform in place, each in a buffer aligned to a cache
// line (64 bytes): a 512-bit load from a 16-byte aligned address straddles
// two lines three times in four, which costs the AVX-512 path up to a
// quarter of its time at 2048 ... 4096 values (docs/performance.md).
// KissFFT only transforms out of place,
// so it alternates between two buffers (no copy is timed); its 2D transform is
// the one a KissFFT user writes: every row, then every column gathered with a
// stride into a buffer and scattered back.
//
// Usage: lindhard_bench_peers [--rounds R] [--quick] [--csv FILE]
// Prints Markdown tables; the CSV (default peers.csv) feeds the plot script.
#include <fftw3.h>
#include <kissfft.hh>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include <lindhard/classic/fft.hpp>
#include <lindhard/classic/fft_2d.hpp>
#include <lindhard/fft/fft_2d_detail.hpp>
#include <lindhard/fft/fft_detail.hpp>

namespace {

using Clock = std::chrono::steady_clock;
using cd = std::complex<double>;
using lindhard::fft_internal::FftPath;

struct Impl {
  std::string name;
  std::function<void()> reset;  // restore the input (untimed)
  std::function<void()> run;    // one transform
};

struct Result {
  double median_ns;
  double min_ns;
};

// count complex values on a cache line boundary, the same for every library.
struct AlignedBuffer {
  explicit AlignedBuffer(std::size_t count)
      : data(static_cast<cd*>(std::aligned_alloc(64, (sizeof(cd) * count + 63) / 64 * 64))) {
    if (data == nullptr) throw std::bad_alloc();
  }
  ~AlignedBuffer() { std::free(data); }
  AlignedBuffer(const AlignedBuffer&) = delete;
  AlignedBuffer& operator=(const AlignedBuffer&) = delete;
  double* doubles() const { return reinterpret_cast<double*>(data); }
  fftw_complex* fftw() const { return reinterpret_cast<fftw_complex*>(data); }
  cd* data;
};

struct FftwPlan {
  explicit FftwPlan(fftw_plan p) : plan(p) {}
  ~FftwPlan() { fftw_destroy_plan(plan); }
  FftwPlan(const FftwPlan&) = delete;
  FftwPlan& operator=(const FftwPlan&) = delete;
  fftw_plan plan;
};

std::vector<cd> random_input(std::size_t count, unsigned seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<cd> x(count);
  for (cd& z : x) {
    const double re = dist(gen);
    z = {re, dist(gen)};
  }
  return x;
}

int log2_of(long long n) {
  int k = 0;
  while ((1LL << (k + 1)) <= n) ++k;
  return k;
}

// Holds every buffer, plan and table of one case alive while it is timed.
struct Case {
  std::vector<std::shared_ptr<void>> keep;
  std::vector<Impl> impls;
};

template <class T, class... Args>
T* keep(Case& c, Args&&... args) {
  auto p = std::make_shared<T>(std::forward<Args>(args)...);
  c.keep.push_back(p);
  return p.get();
}

struct LindhardTables {
  explicit LindhardTables(int n) : index(static_cast<std::size_t>(2 + (1 << ((log2_of(n) - 1) / 2))), 0),
                                   twiddle(static_cast<std::size_t>(std::max(n / 4, 1))) {
    lindhard::make_twiddle_table(n / 4, index.data(), twiddle.data());
  }
  std::vector<int> index;
  std::vector<double> twiddle;
};

std::vector<std::pair<std::string, int>> lindhard_variants() {
  std::vector<std::pair<std::string, int>> v = {{"lindhard", -1}, {"lindhard plain", 0}};
  if (lindhard::fft_internal::fft_path_available(FftPath::sse2)) v.push_back({"lindhard sse2", 1});
  if (lindhard::fft_internal::fft_path_available(FftPath::avx2)) v.push_back({"lindhard avx2", 2});
  if (lindhard::fft_internal::fft_path_available(FftPath::avx512)) v.push_back({"lindhard avx512", 3});
  return v;
}

void add_fftw(Case& c, const std::vector<cd>& x, int sign, unsigned flags, const char* name, int n1, int n2) {
  const std::size_t count = x.size();
  AlignedBuffer* buf = keep<AlignedBuffer>(c, count);
  // FFTW_FORWARD is exp(-2 pi i jk/N), lindhard's sign < 0.
  const int dir = sign < 0 ? FFTW_FORWARD : FFTW_BACKWARD;
  fftw_plan p = n1 == 0 ? fftw_plan_dft_1d(n2, buf->fftw(), buf->fftw(), dir, flags)
                        : fftw_plan_dft_2d(n1, n2, buf->fftw(), buf->fftw(), dir, flags);
  FftwPlan* plan = keep<FftwPlan>(c, p);
  c.impls.push_back({name, [buf, &x] { std::memcpy(buf->data, x.data(), sizeof(cd) * x.size()); },
                     [plan] { fftw_execute(plan->plan); }});
}

Case make_case_1d(const std::vector<cd>& x, int sign) {
  Case c;
  const int count = static_cast<int>(x.size());
  const int n = 2 * count;
  for (const auto& [name, path] : lindhard_variants()) {
    auto* data = keep<AlignedBuffer>(c, x.size());
    auto* tables = keep<LindhardTables>(c, n);
    std::function<void()> run;
    if (path < 0) {
      run = [=] { lindhard::complex_fft(n, sign, data->doubles(), tables->index.data(), tables->twiddle.data()); };
    } else {
      run = [=] {
        lindhard::fft_internal::complex_fft_via(static_cast<FftPath>(path), n, sign, data->doubles(),
                                                tables->index.data(), tables->twiddle.data());
      };
    }
    c.impls.push_back({name, [data, &x] { std::memcpy(data->data, x.data(), sizeof(cd) * x.size()); }, run});
  }
  add_fftw(c, x, sign, FFTW_ESTIMATE, "FFTW_ESTIMATE", 0, count);
  add_fftw(c, x, sign, FFTW_MEASURE, "FFTW_MEASURE", 0, count);
  {
    auto* kiss = keep<kissfft<double>>(c, static_cast<std::size_t>(count), sign >= 0);
    auto* a = keep<std::vector<cd>>(c, x.size());
    auto* b = keep<std::vector<cd>>(c, x.size());
    auto* flip = keep<int>(c, 0);
    c.impls.push_back({"KissFFT",
                       [=, &x] {
                         *a = x;
                         *flip = 0;
                       },
                       [=] {
                         if (*flip == 0) {
                           kiss->transform(a->data(), b->data());
                         } else {
                           kiss->transform(b->data(), a->data());
                         }
                         *flip ^= 1;
                       }});
  }
  return c;
}

struct Matrix {
  Matrix(int rows_, int cols_)
      : data(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(cols_)), rows(static_cast<std::size_t>(rows_)) {
    for (int r = 0; r < rows_; ++r) rows[static_cast<std::size_t>(r)] = data.doubles() + 2 * static_cast<std::ptrdiff_t>(r) * cols_;
  }
  AlignedBuffer data;
  std::vector<double*> rows;
};

Case make_case_2d(const std::vector<cd>& x, int big_n1, int big_n2, int sign) {
  Case c;
  const int n1 = big_n1;
  const int n2 = 2 * big_n2;
  for (const auto& [name, path] : lindhard_variants()) {
    auto* m = keep<Matrix>(c, big_n1, big_n2);
    auto* tables = keep<LindhardTables>(c, std::max(2 * n1, n2));
    std::function<void()> run;
    if (path < 0) {
      run = [=] { lindhard::complex_fft_2d(n1, n2, sign, m->rows.data(), tables->index.data(), tables->twiddle.data()); };
    } else {
      run = [=] {
        lindhard::fft_internal::complex_fft_2d_via(static_cast<FftPath>(path), n1, n2, sign, m->rows.data(),
                                             tables->index.data(), tables->twiddle.data());
      };
    }
    c.impls.push_back({name, [m, &x] { std::memcpy(m->data.data, x.data(), sizeof(cd) * x.size()); }, run});
  }
  add_fftw(c, x, sign, FFTW_ESTIMATE, "FFTW_ESTIMATE", big_n1, big_n2);
  add_fftw(c, x, sign, FFTW_MEASURE, "FFTW_MEASURE", big_n1, big_n2);
  {
    auto* rows = keep<kissfft<double>>(c, static_cast<std::size_t>(big_n2), sign >= 0);
    auto* cols = keep<kissfft<double>>(c, static_cast<std::size_t>(big_n1), sign >= 0);
    auto* a = keep<std::vector<cd>>(c, x.size());
    auto* b = keep<std::vector<cd>>(c, x.size());
    auto* column = keep<std::vector<cd>>(c, static_cast<std::size_t>(big_n1));
    c.impls.push_back({"KissFFT", [=, &x] { *a = x; },
                       [=] {
                         for (int r = 0; r < big_n1; ++r) {
                           rows->transform(a->data() + static_cast<std::ptrdiff_t>(r) * big_n2,
                                           b->data() + static_cast<std::ptrdiff_t>(r) * big_n2);
                         }
                         for (int k = 0; k < big_n2; ++k) {
                           cols->transform(b->data() + k, column->data(), 0, 1, static_cast<std::size_t>(big_n2));
                           for (int r = 0; r < big_n1; ++r) {
                             (*a)[static_cast<std::size_t>(r) * big_n2 + k] = (*column)[static_cast<std::size_t>(r)];
                           }
                         }
                       }});
  }
  return c;
}

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Median and minimum over rounds of the time per transform, in ns.
std::map<std::string, Result> measure(Case& c, long long total_values, int rounds, std::mt19937_64& shuffle) {
  // Calls per batch: short enough that the growth by sqrt(N) per call stays
  // below 2^800, and about 0.3 ms long.
  const int growth_limit = std::max(1, 1600 / std::max(1, log2_of(total_values)));
  std::map<std::string, std::vector<double>> samples;
  std::map<std::string, int> batch;
  for (Impl& impl : c.impls) {  // warm-up, and a first estimate of the time per call
    impl.reset();
    const auto t0 = Clock::now();
    impl.run();
    impl.run();
    const double t = seconds(t0, Clock::now()) / 2;
    batch[impl.name] = std::clamp(static_cast<int>(3e-4 / std::max(t, 1e-9)), 1, growth_limit);
  }
  std::vector<Impl*> order;
  for (Impl& impl : c.impls) order.push_back(&impl);
  for (int round = 0; round < rounds; ++round) {
    std::shuffle(order.begin(), order.end(), shuffle);
    for (Impl* impl : order) {
      const int k = batch[impl->name];
      double timed = 0;
      long long calls = 0;
      while (timed < 2e-3) {
        impl->reset();
        const auto t0 = Clock::now();
        for (int i = 0; i < k; ++i) impl->run();
        timed += seconds(t0, Clock::now());
        calls += k;
      }
      samples[impl->name].push_back(timed / static_cast<double>(calls) * 1e9);
    }
  }
  std::map<std::string, Result> out;
  for (auto& [name, s] : samples) {
    std::sort(s.begin(), s.end());
    const std::size_t h = s.size() / 2;
    const double median = s.size() % 2 == 1 ? s[h] : 0.5 * (s[h - 1] + s[h]);
    out[name] = {median, s.front()};
  }
  return out;
}

double mflops(long long values, double ns) {
  return 5.0 * static_cast<double>(values) * log2_of(values) / ns * 1e3;
}

std::string fmt_time(double ns) {
  char buf[32];
  if (ns < 1e3) {
    std::snprintf(buf, sizeof buf, "%.0f ns", ns);
  } else if (ns < 1e6) {
    std::snprintf(buf, sizeof buf, "%.2f us", ns / 1e3);
  } else {
    std::snprintf(buf, sizeof buf, "%.2f ms", ns / 1e6);
  }
  return buf;
}

struct Row {
  std::string label;
  long long values;
  std::map<std::string, Result> r;
};

void print_tables(const char* title, int sign, const std::vector<Row>& rows, const std::vector<std::string>& names) {
  std::printf("\n### %s, sign %+d: median time per transform (Mflop/s = 5 N log2 N / t)\n\n| size |", title, sign);
  for (const auto& n : names) std::printf(" %s |", n.c_str());
  std::printf("\n|---|");
  for (std::size_t i = 0; i < names.size(); ++i) std::printf("---|");
  std::printf("\n");
  for (const Row& row : rows) {
    std::printf("| %s |", row.label.c_str());
    for (const auto& n : names) {
      const Result& r = row.r.at(n);
      std::printf(" %s (%.0f) |", fmt_time(r.median_ns).c_str(), mflops(row.values, r.median_ns));
    }
    std::printf("\n");
  }
  std::printf("\n### %s, sign %+d: ratio t(lindhard) / t(peer), medians (min/min in brackets)\n\n", title, sign);
  std::printf("| size | vs FFTW_ESTIMATE | vs FFTW_MEASURE | vs KissFFT | plain / lindhard |\n|---|---|---|---|---|\n");
  for (const Row& row : rows) {
    const Result& l = row.r.at("lindhard");
    std::printf("| %s |", row.label.c_str());
    for (const char* peer : {"FFTW_ESTIMATE", "FFTW_MEASURE", "KissFFT"}) {
      const Result& p = row.r.at(peer);
      std::printf(" %.2f (%.2f) |", l.median_ns / p.median_ns, l.min_ns / p.min_ns);
    }
    const Result& plain = row.r.at("lindhard plain");
    std::printf(" %.2f |\n", plain.median_ns / l.median_ns);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 11;
  bool quick = false;
  std::string csv_path = "peers.csv";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--quick") {
      quick = true;
    } else if (arg == "--csv" && i + 1 < argc) {
      csv_path = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--rounds R] [--quick] [--csv FILE]\n", argv[0]);
      return 2;
    }
  }
  std::FILE* csv = std::fopen(csv_path.c_str(), "w");
  if (csv == nullptr) {
    std::perror(csv_path.c_str());
    return 1;
  }
  std::fprintf(csv, "kind,n1,n2,sign,impl,median_ns,min_ns,mflops_median\n");
  std::mt19937_64 shuffle(2024);
  std::printf("lindhard path in use: %s; %d rounds per size\n",
              lindhard::fft_internal::fft_path_name(lindhard::fft_internal::active_fft_path()), rounds);

  std::vector<std::string> names;
  for (const auto& v : lindhard_variants()) names.push_back(v.first);
  for (const char* p : {"FFTW_ESTIMATE", "FFTW_MEASURE", "KissFFT"}) names.emplace_back(p);

  for (const int sign : {-1, 1}) {
    std::vector<Row> rows;
    for (int count = 16; count <= (1 << 20); count *= (quick ? 4 : 2)) {
      const std::vector<cd> x = random_input(static_cast<std::size_t>(count), 1000u + static_cast<unsigned>(count));
      Case c = make_case_1d(x, sign);
      rows.push_back({std::to_string(count), count, measure(c, count, rounds, shuffle)});
      for (const auto& [name, r] : rows.back().r) {
        std::fprintf(csv, "1d,1,%d,%d,%s,%.1f,%.1f,%.1f\n", count, sign, name.c_str(), r.median_ns, r.min_ns,
                     mflops(count, r.median_ns));
      }
      std::fflush(csv);
    }
    print_tables("complex_fft", sign, rows, names);
  }
  for (const int sign : {-1, 1}) {
    std::vector<Row> rows;
    for (const int size : {8, 64, 256, 1024}) {
      const long long values = static_cast<long long>(size) * size;
      const std::vector<cd> x = random_input(static_cast<std::size_t>(values), 2000u + static_cast<unsigned>(size));
      Case c = make_case_2d(x, size, size, sign);
      rows.push_back({std::to_string(size) + "x" + std::to_string(size), values, measure(c, values, rounds, shuffle)});
      for (const auto& [name, r] : rows.back().r) {
        std::fprintf(csv, "2d,%d,%d,%d,%s,%.1f,%.1f,%.1f\n", size, size, sign, name.c_str(), r.median_ns, r.min_ns,
                     mflops(values, r.median_ns));
      }
      std::fflush(csv);
    }
    print_tables("complex_fft_2d", sign, rows, names);
  }
  std::fclose(csv);
  return 0;
}
