// The statistics of an imaginary-time function: G(tau + beta) = -G(tau) for
// fermions, +G(tau) for bosons; Matsubara frequencies (2n+1) pi/beta and
// 2n pi/beta.
#pragma once

namespace lindhard {

enum class Statistics { fermion, boson };

}  // namespace lindhard
