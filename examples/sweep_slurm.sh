#!/usr/bin/env bash
# A sweep as a Slurm array job: each task runs its share of the points and
# writes part-N.csv; the parts, joined in order, are the whole sweep's CSV.
#
#   sbatch --array=0-9 examples/sweep_slurm.sh --vary U=500:4000:100 --vary Pin=1e4:2e5:100 --method precise
#   # when all tasks have finished:
#   cat $(ls part-*.csv | sort -t- -k2 -n) > sweep.csv
#
#SBATCH --job-name=veltrano-sweep
#SBATCH --cpus-per-task=1
#SBATCH --output=part-%a.log
set -euo pipefail
cli=${VELTRANO_CLI:-veltrano-cli}
task=${SLURM_ARRAY_TASK_ID:?run this as a Slurm array job}
first_task=${SLURM_ARRAY_TASK_MIN:-0}
tasks=${SLURM_ARRAY_TASK_COUNT:?run this as a Slurm array job}
index=$((task - first_task))
total=$("$cli" sweep --count "$@")
first=$((total * index / tasks))
last=$((total * (index + 1) / tasks))
header=()
[ "$index" -gt 0 ] && header=(--no-header)
"$cli" sweep "$@" --jobs "${SLURM_CPUS_PER_TASK:-1}" --points "$first:$last" "${header[@]}" >"part-$task.csv"
