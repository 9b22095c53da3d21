#!/usr/bin/env bash
# Each C++ block of README's usage section is an example program, character
# for character, so that the programs CI compiles and runs are the ones users
# copy. Arguments: README.md, the example's source, and which block it is
# (1 for the first, the default).
set -euo pipefail
readme=$1
example=$2
which=${3:-1}
block=$(awk -v which="$which" '/^## Usage/ {usage = 1; next}
             /^## / {usage = 0}
             usage && /^```cpp$/ {count++; inside = (count == which); next}
             inside && /^```$/ {exit}
             inside {print}' "$readme")
if [[ -z $block ]]; then
  echo "no \`\`\`cpp block number $which in the usage section of $readme"
  exit 1
fi
diff <(printf '%s\n' "$block") "$example" || {
  echo "README's usage block and $example differ (lines marked < are README's)"
  exit 1
}
echo "README's usage block is $example"
