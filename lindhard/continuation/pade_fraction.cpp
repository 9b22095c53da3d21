/*
 * Compiles the double and long double fractions once into the library.
 */
#include <lindhard/continuation/pade_fraction.hpp>

namespace lindhard {

template class PadeFraction<double>;
template class PadeFraction<long double>;

}  // namespace lindhard
