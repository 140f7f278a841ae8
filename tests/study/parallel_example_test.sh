#!/usr/bin/env bash
# The GNU parallel example: a sweep run in three parts equals the sweep run
# whole, byte for byte. Arguments: the veltrano-cli program, the source folder.
set -euo pipefail
cli=$1
source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
args=(--vary U=500:4000:4 --vary Pin=1e4,2e4,5e4 L1=0.3 L2=0.1)
"$cli" sweep "${args[@]}" >"$work/whole.csv"
VELTRANO_CLI=$cli "$source_dir/examples/sweep_parallel.sh" 3 "$work/parts.csv" "${args[@]}"
cmp "$work/whole.csv" "$work/parts.csv"
[ "$(wc -l <"$work/whole.csv")" -eq 13 ]
# A count of parts below one, or not a count, is refused at once, without
# waiting on standard input.
for parts in 0 -1 x; do
  status=0
  VELTRANO_CLI=$cli timeout 60 "$source_dir/examples/sweep_parallel.sh" "$parts" "$work/none.csv" "${args[@]}" \
    </dev/null 2>"$work/err.txt" || status=$?
  [ "$status" -eq 2 ] || { echo "$parts parts: exit $status"; exit 1; }
  grep -q "PARTS must be a whole number of at least 1" "$work/err.txt"
  [ ! -e "$work/none.csv" ]
done
echo "GNU parallel example: 3 parts join to the whole sweep"
