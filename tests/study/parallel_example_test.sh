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
echo "GNU parallel example: 3 parts join to the whole sweep"
