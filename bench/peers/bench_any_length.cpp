// FftPlan at lengths and shapes beyond powers of two against FFTW 3
// (FFTW_MEASURE), one core, both directions, complex and real (r2c / c2r);
// beside it FFTW_MEASURE with FFTW_NO_SIMD, FFTW's own scalar code, which
// separates what vector instructions give FFTW from what its algorithms do.
//
// Measured as lindhard_bench_peers does: rounds in a shuffled order, each
// implementation about 2 ms of batches per round, the input restored untimed
// between batches; medians (and minima) over rounds of the time per
// transform. Both transform in place where the kind allows (complex); real
// transforms are out of place for both. FFTW's c2r may overwrite its input
// (its default), ours never does.
//
// Usage: lindhard_bench_any_length [--rounds R] [--csv FILE] [--only SHAPE]
// (--only: just the rows whose shape, as printed, e.g. 96x96, is SHAPE)
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <lindhard/fft/fft_plan.hpp>

namespace {

using Clock = std::chrono::steady_clock;
using cd = std::complex<double>;
using Shape = std::vector<std::size_t>;

// Times FftPlan against two FFTW plans of the same shape, one with SIMD and one without. run_case
// builds the buffers, the plans and three Impl entries; each entry pairs an untimed reset closure,
// which copies the input, with a run closure that does one transform. measure picks a batch size
// for each Impl, times shuffled rounds, and reduces each name's samples to a median and a minimum.
// main goes through the complex shapes, then the real ones, each in both signs, and writes every
// row to stdout and to the CSV. The closures capture run_case's locals by reference, so they are
// only called from within run_case.
struct Impl {
  std::string name;
  std::function<void()> reset;
  std::function<void()> run;
};

struct Result {
  double median_ns, min_ns;
};

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Two warm-up calls set the batch size. At 20 us per call, 3e-4 / 20e-6 gives 15 calls; calls
// under 10 us are capped at 30, and calls over 0.3 ms run one at a time. Samples are keyed by
// name, so the Impl names must differ.
std::map<std::string, Result> measure(std::vector<Impl>& impls, int rounds, std::mt19937_64& shuffle) {
  std::map<std::string, std::vector<double>> samples;
  std::map<std::string, int> batch;
  for (Impl& impl : impls) {
    impl.reset();
    const auto t0 = Clock::now();
    impl.run();
    impl.run();
    const double t = seconds(t0, Clock::now()) / 2;
    // Short batches: the unnormalised transforms grow the data by sqrt(N) per call.
    batch[impl.name] = std::clamp(static_cast<int>(3e-4 / std::max(t, 1e-9)), 1, 30);
  }
  std::vector<Impl*> order;
  for (Impl& impl : impls) order.push_back(&impl);
  // Each round reshuffles the order, so no implementation always follows the same neighbour. Each
  // one keeps running batches until at least 2 ms has been timed, with its input restored before
  // every batch.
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
      // One sample per round: nanoseconds per transform, averaged over all calls of that round.
      samples[impl->name].push_back(timed / static_cast<double>(calls) * 1e9);
    }
  }
  std::map<std::string, Result> out;
  for (auto& [name, s] : samples) {
    std::sort(s.begin(), s.end());
    const std::size_t h = s.size() / 2;
    // For an even count the median is the mean of the two middle samples; with 4 rounds that is
    // s[1] and s[2]. After the sort the minimum is s.front().
    out[name] = {s.size() % 2 == 1 ? s[h] : 0.5 * (s[h - 1] + s[h]), s.front()};
  }
  return out;
}

// {96, 96} gives "96x96"; --only compares its argument against this string.
std::string label(const Shape& shape) {
  std::string s;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    if (i != 0) s += 'x';
    s += std::to_string(shape[i]);
  }
  return s;
}

std::size_t product(const Shape& s) {
  std::size_t p = 1;
  for (const std::size_t e : s) p *= e;
  return p;
}

// FFTW's planner takes int extents, so each size_t extent is narrowed here.
std::vector<int> fftw_dims(const Shape& s) { return {s.begin(), s.end()}; }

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

// Two fftw_malloc'd arrays of count complex values. Copying is deleted so the destructor frees
// each pointer exactly once.
struct Buffers {
  explicit Buffers(std::size_t count)
      : a(static_cast<cd*>(fftw_malloc(sizeof(cd) * count))), b(static_cast<cd*>(fftw_malloc(sizeof(cd) * count))) {}
  ~Buffers() {
    fftw_free(a);
    fftw_free(b);
  }
  Buffers(const Buffers&) = delete;
  Buffers& operator=(const Buffers&) = delete;
  cd* a;
  cd* b;
};

// One row: "complex" in place, or "real" r2c (sign -1) / c2r (sign +1).
std::map<std::string, Result> run_case(const Shape& shape, bool real, int sign, int rounds, std::mt19937_64& rng) {
  const std::size_t n = product(shape);
  // Halving follows the r2c layout, which halves only the last dimension: 1000x1000 becomes
  // 1000x501, giving 501000 spectrum values.
  Shape half = shape;
  half.back() = shape.back() / 2 + 1;
  const std::size_t spectrum = real ? product(half) : n;
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  // This is sized for the larger of the two copies the resets make: n values for complex, spectrum
  // values for c2r.
  std::vector<cd> input(std::max(n, spectrum));
  for (cd& z : input) z = {dist(rng), dist(rng)};
  std::vector<double> real_input(n);
  for (double& d : real_input) d = dist(rng);
  const std::vector<int> dims = fftw_dims(shape);
  const int rank = static_cast<int>(dims.size());

  // Each buffer holds max(n, spectrum) complex values. That covers in-place complex data, n real
  // doubles in a, and a spectrum in either a or b.
  Buffers ours(std::max(n, spectrum)), theirs(std::max(n, spectrum));
  const lindhard::FftPlan plan(shape, real ? lindhard::FftKind::real : lindhard::FftKind::complex);
  fftw_plan p, q;  // q: FFTW_MEASURE without SIMD, scalar code as ours
  auto* ta = reinterpret_cast<fftw_complex*>(theirs.a);
  auto* tb = reinterpret_cast<fftw_complex*>(theirs.b);
  // Both FFTW plans are made on the same theirs buffers. FFTW_MEASURE planning overwrites those
  // arrays, which is one reason the input is copied in by reset and not before planning.
  for (fftw_plan* plan_of : {&p, &q}) {
    const unsigned flags = plan_of == &p ? FFTW_MEASURE : FFTW_MEASURE | FFTW_NO_SIMD;
    if (!real) {
      *plan_of = fftw_plan_dft(rank, dims.data(), ta, ta, sign < 0 ? FFTW_FORWARD : FFTW_BACKWARD, flags);
    } else if (sign < 0) {
      *plan_of = fftw_plan_dft_r2c(rank, dims.data(), reinterpret_cast<double*>(ta), tb, flags);
    } else {
      *plan_of = fftw_plan_dft_c2r(rank, dims.data(), ta, reinterpret_cast<double*>(tb), flags);
    }
  }
  std::vector<Impl> impls;
  const lindhard::Direction direction = sign < 0 ? lindhard::Direction::forward : lindhard::Direction::backward;
  auto* ra = reinterpret_cast<double*>(ours.a);
  auto* rb = reinterpret_cast<double*>(ours.b);
  // Every branch adds the same three names; main reads them back with at(), which throws if one
  // were missing.
  if (!real) {
    impls.push_back({"lindhard", [&] { std::memcpy(ours.a, input.data(), sizeof(cd) * n); },
                     [&] { plan.execute({ours.a, n}, direction); }});
    impls.push_back({"FFTW_MEASURE", [&] { std::memcpy(theirs.a, input.data(), sizeof(cd) * n); },
                     [&] { fftw_execute(p); }});
    impls.push_back({"FFTW_NO_SIMD", [&] { std::memcpy(theirs.a, input.data(), sizeof(cd) * n); },
                     [&] { fftw_execute(q); }});
  } else if (sign < 0) {
    // The r2c run reads n doubles from a and writes the spectrum into b. Reset restores only a,
    // since this run never writes its input.
    impls.push_back({"lindhard", [&] { std::memcpy(ra, real_input.data(), sizeof(double) * n); },
                     [&] { plan.forward({ra, n}, {ours.b, spectrum}); }});
    impls.push_back({"FFTW_MEASURE",
                     [&] { std::memcpy(reinterpret_cast<double*>(theirs.a), real_input.data(), sizeof(double) * n); },
                     [&] { fftw_execute(p); }});
    impls.push_back({"FFTW_NO_SIMD",
                     [&] { std::memcpy(reinterpret_cast<double*>(theirs.a), real_input.data(), sizeof(double) * n); },
                     [&] { fftw_execute(q); }});
  } else {
    // The c2r run reads spectrum complex values from a and writes n doubles into b. FFTW's c2r may
    // destroy a, so its reset restores the full spectrum before each batch.
    impls.push_back({"lindhard", [&] { std::memcpy(ours.a, input.data(), sizeof(cd) * spectrum); },
                     [&] { plan.backward({ours.a, spectrum}, {rb, n}); }});
    impls.push_back({"FFTW_MEASURE", [&] { std::memcpy(theirs.a, input.data(), sizeof(cd) * spectrum); },
                     [&] { fftw_execute(p); }});
    impls.push_back({"FFTW_NO_SIMD", [&] { std::memcpy(theirs.a, input.data(), sizeof(cd) * spectrum); },
                     [&] { fftw_execute(q); }});
  }
  // measure must run before the plans are destroyed, because the FFTW run closures execute p and
  // q.
  auto result = measure(impls, rounds, rng);
  fftw_destroy_plan(p);
  fftw_destroy_plan(q);
  return result;
}

}  // namespace

// A flag given without its value, or an unknown argument, prints usage and returns 2. A --rounds
// value that atoi reads as zero or negative becomes 1.
int main(int argc, char** argv) {
  int rounds = 7;
  std::string csv_path = "any_length.csv";
  std::string only;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--csv" && i + 1 < argc) {
      csv_path = argv[++i];
    } else if (arg == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--rounds R] [--csv FILE] [--only SHAPE]\n", argv[0]);
      return 2;
    }
  }
  std::FILE* csv = std::fopen(csv_path.c_str(), "w");
  if (csv == nullptr) {
    std::perror(csv_path.c_str());
    return 1;
  }
  std::fprintf(csv, "kind,shape,values,sign,lindhard_median_ns,fftw_median_ns,ratio,ratio_min,ratio_no_simd_min\n");
  // One generator feeds both the inputs and the round shuffles. A row's input therefore depends on
  // the rows run before it, so --only changes the data that row sees.
  std::mt19937_64 rng(2385);
  const std::vector<Shape> complex_shapes = {
      {12},        {24},          {48},          {96},       {100},       {120},        {1000},
      {3 << 14},   {100000},      {1000000},     {1009},     {10007},     {1000003},    {96, 96},
      {100, 100},  {1000, 1000},  {24, 24, 24},  {96, 96, 96}};
  const std::vector<Shape> real_shapes = {{96}, {100}, {1000}, {3 << 14}, {100000}, {1009}, {96, 96}, {1000, 1000},
                                          {96, 96, 96}};
  std::printf("| kind | shape | sign | lindhard | FFTW_MEASURE | t/t(FFTW) median (min/min) | min/min against FFTW without SIMD |\n"
              "|---|---|---|---|---|---|---|\n");
  for (const bool real : {false, true}) {
    for (const Shape& shape : real ? real_shapes : complex_shapes) {
      // The filter matches the label only. When it matches, both signs are run, and for a shape in
      // both lists, both kinds are run.
      if (!only.empty() && label(shape) != only) continue;
      for (const int sign : {-1, 1}) {
        const auto r = run_case(shape, real, sign, rounds, rng);
        const Result& l = r.at("lindhard");
        const Result& f = r.at("FFTW_MEASURE");
        const Result& scalar = r.at("FFTW_NO_SIMD");
        const char* kind = real ? (sign < 0 ? "r2c" : "c2r") : "complex";
        // A ratio below 1 means lindhard is faster. The last column divides lindhard's minimum by
        // the minimum of the FFTW plan without SIMD.
        std::printf("| %s | %s | %+d | %s | %s | %.2f (%.2f) | %.2f |\n", kind, label(shape).c_str(), sign,
                    fmt_time(l.median_ns).c_str(), fmt_time(f.median_ns).c_str(), l.median_ns / f.median_ns,
                    l.min_ns / f.min_ns, l.min_ns / scalar.min_ns);
        std::fflush(stdout);
        // The values column is the product of the extents, e.g. 9216 for 96x96. It is not the
        // spectrum size.
        std::fprintf(csv, "%s,%s,%zu,%d,%.1f,%.1f,%.3f,%.3f,%.3f\n", kind, label(shape).c_str(), product(shape), sign,
                     l.median_ns, f.median_ns, l.median_ns / f.median_ns, l.min_ns / f.min_ns,
                     l.min_ns / scalar.min_ns);
        std::fflush(csv);
      }
    }
  }
  std::fclose(csv);
  return 0;
}
