# Sourced by the benchmark scripts: builds one benchmark program in a
# Release tree and gives it an empty work folder.
# Usage: source bench/prepare.sh TARGET NAME   -> sets root, build, work
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build-bench"
work="$root/bench/out/$2"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLMARCH_TESTS=OFF \
  -DQUILLMARCH_BENCH=ON >/dev/null
cmake --build "$build" --target "$1" >/dev/null
rm -rf "$work" && mkdir -p "$work"
