#!/usr/bin/env bash
# A sweep split into parts that GNU parallel runs at once, here or on other
# hosts; their outputs, kept in order, join to the whole sweep's CSV, byte
# for byte.
#
#   examples/sweep_parallel.sh PARTS OUTPUT.csv SWEEP-ARGUMENTS...
#   examples/sweep_parallel.sh 8 window.csv --vary U=500:4000:20 --vary Pin=1e4:2e5:20 --method precise
#
# On several hosts: PARALLEL_OPTIONS="--sshloginfile hosts.txt" (every host
# needs veltrano-cli on its PATH). VELTRANO_CLI names the program to run
# (default: veltrano-cli). Each part runs with --jobs 1, so the parts share
# the cores.
set -euo pipefail
if [ $# -lt 3 ]; then
  echo "usage: $0 PARTS OUTPUT.csv SWEEP-ARGUMENTS..." >&2
  exit 2
fi
parts=$1
output=$2
shift 2
# No parts would leave GNU parallel reading its arguments from standard input.
if ! [[ $parts =~ ^[0-9]+$ ]] || [ "$parts" -lt 1 ]; then
  echo "$0: PARTS must be a whole number of at least 1, not \"$parts\"" >&2
  exit 2
fi
cli=${VELTRANO_CLI:-veltrano-cli}
total=$("$cli" sweep --count "$@")
ranges=()
for ((part = 0; part < parts; part++)); do
  ranges+=("$((total * part / parts)):$((total * (part + 1) / parts))")
done
# --keep-order: the parts' outputs in the order of their ranges; the header
# only from the first part.
# shellcheck disable=SC2086
parallel --will-cite --keep-order --halt now,fail=1 ${PARALLEL_OPTIONS:-} \
  "$cli" sweep "$@" --jobs 1 --points {} '$( [ {#} -gt 1 ] && echo --no-header )' ::: "${ranges[@]}" >"$output"
