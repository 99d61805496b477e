#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for a bounded time, one after the other:
#   tools/run-fuzzers.sh BUILD [SECONDS]      (SECONDS per target, 60 when not given)
# Each target starts from its committed seed corpus (tests/fuzz/corpus/<name>) plus the project's
# own files of that kind, copied to a scratch folder, so the committed corpus never grows. Prints
# the executions per target and fails when any target found a crash, leak, timeout or allocation
# over the cap; the finding and the fuzzer's log are kept in BUILD/fuzz-findings/<target>/.
set -uo pipefail

if [[ $# -lt 1 || $# -gt 2 ]]; then
    echo "usage: $0 BUILD [SECONDS]" >&2
    exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd) || exit 2
seconds=${2:-60}
if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
    echo "run-fuzzers: SECONDS must be a whole number of 1 or more, got '$seconds'" >&2
    exit 2
fi
fuzz_bin=$build/tests/fuzz
fuzz_src=$root/tests/fuzz
findings=$build/fuzz-findings

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tunaloo-fuzz.XXXXXX") || exit 2
trap 'rm -rf "$scratch"' EXIT

# target:corpus folder:dictionary (empty: none)
targets=(
    fuzz_particles:particles:particles.dict
    fuzz_particle_texture:texture:
    fuzz_store:store:store.dict
    fuzz_png_header:png_header:png_header.dict
    fuzz_script:script:script.dict
)

# The project's real files of each kind join the seeds when they exist (the demo script, the test
# scripts), so a new one is fuzzed without being copied into the corpus.
extra_seeds() {
    case $1 in
    script) find "$root/desktop" "$root/tests/desktop" -name '*.script' -type f 2>/dev/null ;;
    esac
}

# Executions from the final statistics (-print_final_stats=1), or from the "#N DONE" line.
executions() {
    local n
    n=$(sed -n 's/^stat::number_of_executed_units: *\([0-9][0-9]*\).*/\1/p' "$1" | tail -n 1)
    [[ -z $n ]] && n=$(sed -n 's/^#\([0-9][0-9]*\)[[:space:]]*DONE.*/\1/p' "$1" | tail -n 1)
    echo "${n:-?}"
}

failed=0
rows=()
for entry in "${targets[@]}"; do
    IFS=: read -r name corpus dict <<<"$entry"
    exe=$fuzz_bin/$name
    if [[ ! -x $exe ]]; then
        echo "run-fuzzers: $exe is missing (build the 'fuzzers' target with -DTUNALOO_FUZZ=ON and clang)" >&2
        rows+=("$(printf '%-24s %14s  %s' "$name" "-" "NOT BUILT")")
        failed=1
        continue
    fi
    work=$scratch/$name
    mkdir -p "$work/corpus" "$work/artifacts"
    [[ -d $fuzz_src/corpus/$corpus ]] && cp -- "$fuzz_src/corpus/$corpus"/* "$work/corpus/" 2>/dev/null
    while IFS= read -r seed; do
        cp -- "$seed" "$work/corpus/extra_$(basename "$seed")"
    done < <(extra_seeds "$corpus")
    args=(-max_total_time="$seconds" -malloc_limit_mb=256 -rss_limit_mb=2048 -timeout=10
          -print_final_stats=1 -artifact_prefix="$work/artifacts/")
    [[ -n $dict ]] && args+=(-dict="$fuzz_src/$dict")

    echo "== $name: ${seconds}s from $(ls "$work/corpus" | wc -l) seeds"
    (cd "$work" && "$exe" "${args[@]}" "$work/corpus") >"$work/log" 2>&1
    rc=$?
    runs=$(executions "$work/log")
    found=$(ls "$work/artifacts" | wc -l)
    if [[ $rc -ne 0 || $found -ne 0 ]]; then
        failed=1
        rm -rf "${findings:?}/$name"
        mkdir -p "$findings/$name"
        cp -- "$work/log" "$findings/$name/fuzzer.log"
        cp -- "$work/artifacts"/* "$findings/$name/" 2>/dev/null
        echo "   FOUND (exit $rc): see $findings/$name"
        grep -m 5 -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error)' "$work/log" | sed 's/^/   /'
        rows+=("$(printf '%-24s %14s  %s' "$name" "$runs" "FOUND: $(ls "$findings/$name" | grep -v '^fuzzer.log$' | tr '\n' ' ')")")
    else
        rows+=("$(printf '%-24s %14s  %s' "$name" "$runs" "clean")")
    fi
done

echo
printf '%-24s %14s  %s\n' "target" "executions" "result"
printf '%s\n' "${rows[@]}"
exit $failed
