// What a call may allocate, judged before it starts: the grid, the bubble and
// TPSC refuse a result that cannot fit (ResultTooLarge, model/grid.hpp) with
// the sizes in the message, instead of failing minutes in or meeting the
// kernel's OOM killer.
#pragma once

#include <string>

namespace lindhard {

// The memory this process may use, in bytes: the physical memory, lowered by
// an address space or data limit (ulimit -v, -d) and by a control group's
// memory.max (containers, systemd scopes); 0 where none of them is known.
[[nodiscard]] double usable_memory();

// A size in bytes as people read it: three significant digits and a binary
// unit ("512 B", "1.5 GiB").
[[nodiscard]] std::string memory_text(double bytes);

}  // namespace lindhard
