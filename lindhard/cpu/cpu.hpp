// The one processor probe of the library: which instruction sets beyond the
// architecture's baseline this processor runs, with the OS saving their
// registers. Code built for such a set lives in a translation unit of its own
// (compiled only for architectures that have the set) and is reached only
// after asking here; the FFT and the zone-wide grid ask, and a program may ask
// too, to report what the library will run.
#pragma once

namespace lindhard {

struct CpuFeatures {
  bool avx2 = false;
  bool avx512f = false;  // AVX-512 Foundation
};

// Probed on the first call (thread-safe) and never again. Off x86-64 every
// member is false.
const CpuFeatures& cpu_features();

}  // namespace lindhard
