#pragma once
#include <lindhard/high/high.hpp>
