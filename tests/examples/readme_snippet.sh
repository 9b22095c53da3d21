#!/usr/bin/env bash
# The C++ block of README's usage section is examples/readme_snippet.cpp,
# character for character, so that the program CI compiles and runs is the one
# users copy. Arguments: README.md and the example's source.
set -euo pipefail
readme=$1
example=$2
block=$(awk '/^## Usage/ {usage = 1; next}
             /^## / {usage = 0}
             usage && /^```cpp$/ {inside = 1; next}
             inside && /^```$/ {exit}
             inside {print}' "$readme")
if [[ -z $block ]]; then
  echo "no \`\`\`cpp block in the usage section of $readme"
  exit 1
fi
diff <(printf '%s\n' "$block") "$example" || {
  echo "README's usage block and $example differ (lines marked < are README's)"
  exit 1
}
echo "README's usage block is $example"
