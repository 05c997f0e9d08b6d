#!/usr/bin/env bash
# slurm_sweep_test.sh KINOVO_RUN: a sweep on a real Slurm cluster, a one-node cluster
# started on this machine. The README's job-array example (4 tasks instead of 16, each
# --shard $SLURM_ARRAY_TASK_ID/4) is submitted with sbatch --wait; the shards' HDF5 files
# are merged and compared with the same sweep run on one machine.
#
# Outside CI the test is skipped, with a line saying why, where Slurm cannot be installed
# or started (it needs root); with CI=true that fails the test.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
kinovo_run=$(realpath "${1:-$root/build/release/src/cli/kinovo-run}")
model=$root/examples/pendulum/pendulum.dyn

skip_or_fail() {
  if [ "${CI:-}" = true ]; then
    echo "FAILED: $1"
    exit 1
  fi
  echo "SKIPPED: $1"
  exit 0
}

[ "$(id -u)" -eq 0 ] || skip_or_fail "the one-node Slurm cluster needs root"
"$root/scripts/install-deps" --cluster || skip_or_fail "Slurm and munge could not be installed"
. "$here/slurm_cluster.sh"
start_cluster || skip_or_fail "the Slurm daemons did not start"

work=$cluster/work
mkdir -p "$work"
cp "$model" "$work/pendulum.dyn"
cat > "$work/sweep.sh" <<JOB
#!/bin/bash
#SBATCH --array=0-3
#SBATCH --output=$work/task-%a.log
"$kinovo_run" --quiet --shard "\$SLURM_ARRAY_TASK_ID/4" --sweep l=0.5:2:40 \\
           --summary "summary-\$SLURM_ARRAY_TASK_ID.csv" --h5 "shard-\$SLURM_ARRAY_TASK_ID.h5" pendulum.dyn
JOB
cd "$work"
timeout 300 sbatch --wait --chdir="$work" sweep.sh
for task in 0 1 2 3; do
  [ -f "shard-$task.h5" ] || { echo "FAILED: task $task wrote no shard"; cat task-*.log; exit 1; }
done

"$kinovo_run" --merge merged.h5 shard-0.h5 shard-1.h5 shard-2.h5 shard-3.h5
"$kinovo_run" --merge merged.csv summary-0.csv summary-1.csv summary-2.csv summary-3.csv
"$kinovo_run" --quiet --sweep l=0.5:2:40 --summary one.csv --h5 one.h5 pendulum.dyn

/usr/bin/python3 - <<'PY'
import csv, sys
import h5py, numpy
a, b = h5py.File("one.h5", "r"), h5py.File("merged.h5", "r")
runs = sorted(k for k in a if k.startswith("run_"))
if runs != sorted(k for k in b if k.startswith("run_")) or len(runs) != 40:
    sys.exit("FAILED: the merged file holds other runs than one machine's")
for run in runs:
    for name in ("t", "y", "disc_state", "params"):
        if not numpy.array_equal(a[run][name][:], b[run][name][:]):
            sys.exit("FAILED: %s/%s differs between the cluster and one machine" % (run, name))
def rows(path):
    with open(path) as f:
        table = list(csv.reader(f))
    keep = [i for i, name in enumerate(table[0]) if name != "run_time"]
    return [[row[i] for i in keep] for row in table]
if rows("one.csv") != rows("merged.csv"):
    sys.exit("FAILED: the merged summary differs from one machine's")
print("the cluster's 40 runs in 4 shards equal one machine's")
PY
echo "PASSED: a sweep on a one-node Slurm cluster"
