// The one number the model's formulas need that is no parameter of the model.
#pragma once

namespace lindhard {

// pi, the double nearest it; every lattice's momenta 2 pi i/L are formed from it.
inline constexpr double PI = 3.141592653589793;

}  // namespace lindhard
