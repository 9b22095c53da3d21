#!/usr/bin/env bash
# README shows what its usage program prints: the ```text block after the
# first ```cpp block of the usage section is the program's output, byte for
# byte. Arguments: README.md and the compiled program.
set -euo pipefail
readme=$1
program=$2
shown=$(awk '/^## Usage/ {usage = 1; next}
             /^## / {usage = 0}
             usage && /^```cpp$/ {code++; next}
             usage && code == 1 && /^```text$/ {inside = 1; next}
             inside && /^```$/ {exit}
             inside {print}' "$readme")
if [[ -z $shown ]]; then
  echo "no \`\`\`text block after the first \`\`\`cpp block in the usage section of $readme"
  exit 1
fi
diff <(printf '%s\n' "$shown") <("$program") || {
  echo "README's output block and what $program prints differ (lines marked < are README's)"
  exit 1
}
echo "README shows what $program prints"
