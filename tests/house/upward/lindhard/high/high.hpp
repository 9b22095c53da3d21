#pragma once
#include <lindhard/low/low.hpp>
