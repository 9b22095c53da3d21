/*
 * Explicitly instantiates the interpolation for double and long double, matching the header's
 * extern template declarations.
 */
#include <lindhard/continuation/nevanlinna.hpp>

namespace lindhard {

template class NevanlinnaInterpolation<double>;
template class NevanlinnaInterpolation<long double>;

}  // namespace lindhard
