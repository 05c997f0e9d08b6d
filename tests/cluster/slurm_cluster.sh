# slurm_cluster.sh: sourced by the cluster tests. Starts a one-node Slurm cluster on this
# machine in a private folder ($cluster) and stops it again on exit: munged with its own
# key and socket, slurmctld and slurmd as root in the foreground of their own processes,
# a slurm.conf for this host's short name, its cores and free ports. Needs root.
#
#   start_cluster     sets SLURM_CONF, waits until the node is idle; returns 1 on failure
#   stop_cluster      ends the daemons (also run by the exit trap)

cluster=$(mktemp -d /tmp/kinovo-slurm-XXXXXX)
chmod 0755 "$cluster"
cluster_pids=()

free_port() {
  /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

stop_cluster() {
  local pid
  for pid in "${cluster_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${cluster_pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  cluster_pids=()
  rm -rf "$cluster"
}
trap stop_cluster EXIT

write_slurm_conf() {
  local host=$1
  cat > "$cluster/slurm.conf" <<CONF
ClusterName=kinovotest
SlurmctldHost=$host
SlurmUser=root
SlurmdUser=root
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$cluster/munge/munge.socket
StateSaveLocation=$cluster/state
SlurmdSpoolDir=$cluster/spool
SlurmctldPidFile=$cluster/slurmctld.pid
SlurmdPidFile=$cluster/slurmd.pid
SlurmctldLogFile=$cluster/slurmctld.log
SlurmdLogFile=$cluster/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
MpiDefault=none
SlurmdTimeout=30
NodeName=$host CPUs=$(nproc) State=UNKNOWN
PartitionName=test Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
}

start_cluster() {
  local host
  host=$(hostname -s)
  mkdir -p "$cluster/munge" "$cluster/state" "$cluster/spool"
  chmod 0711 "$cluster/munge"
  mungekey --create --keyfile="$cluster/munge/munge.key" || return 1
  chmod 0400 "$cluster/munge/munge.key"
  munged --foreground --force --key-file="$cluster/munge/munge.key" \
    --socket="$cluster/munge/munge.socket" --pid-file="$cluster/munge/munged.pid" \
    --log-file="$cluster/munge/munged.log" --seed-file="$cluster/munge/munged.seed" >"$cluster/munged.out" 2>&1 &
  cluster_pids+=($!)
  write_slurm_conf "$host"
  export SLURM_CONF=$cluster/slurm.conf
  for _ in $(seq 50); do [ -S "$cluster/munge/munge.socket" ] && break; sleep 0.1; done
  slurmctld -D -i >"$cluster/slurmctld.out" 2>&1 &
  cluster_pids+=($!)
  slurmd -D >"$cluster/slurmd.out" 2>&1 &
  cluster_pids+=($!)
  local state
  for _ in $(seq 150); do
    state=$(sinfo --noheader --nodes="$host" --format=%T 2>/dev/null || true)
    case $state in idle*) return 0 ;; esac
    sleep 0.2
  done
  echo "slurm did not come up (node state: '${state:-none}')"
  tail -n 20 "$cluster"/*.log "$cluster"/*.out 2>/dev/null || true
  return 1
}
