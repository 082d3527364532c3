#!/bin/sh
# Starts a one-node Slurm cluster on this machine (munge and Slurm's two daemons, configured in
# a folder of the test's own, on ports of their own, stopped at its end), plays a population of
# 2,000 sessions as a job array of 8 shards with scripts/slurm-simulate, and checks the merged
# report against one run of all the sessions, number for number. Skips (exit 77) only where a
# daemon cannot start here.
#
#   tests/slurm/slurm_test.sh MIROTALE_BINARY
set -u
bin=$(realpath "$1")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
skip() { echo "SKIP: $*"; exit 77; }
for tool in munged mungekey slurmctld slurmd sbatch squeue sinfo; do
  command -v "$tool" > /dev/null 2>&1 || PATH="$PATH:/usr/sbin"
  command -v "$tool" > /dev/null 2>&1 || skip "$tool is not installed (scripts/install-deps installs slurm-wlm and munge)"
done
work=$(mktemp -d /tmp/mirotale-slurm.XXXXXX)
chmod 700 "$work"
pids=""
cleanup() {
  for pid in $pids; do kill "$pid" 2> /dev/null; done
  sleep 1
  for pid in $pids; do kill -9 "$pid" 2> /dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

host=$(hostname -s)
user=$(id -un)
cpus=$(nproc)
base=$((20000 + $$ % 20000))  # ports of this run's own
mkdir -p "$work/munge" "$work/state" "$work/spool" "$work/out"
chmod 700 "$work/munge"
mungekey --create --keyfile="$work/munge/munge.key" > /dev/null 2>&1 ||
  dd if=/dev/urandom of="$work/munge/munge.key" bs=1024 count=1 2> /dev/null
chmod 600 "$work/munge/munge.key"
munged --force --key-file="$work/munge/munge.key" --socket="$work/munge/socket" \
  --pid-file="$work/munge/pid" --log-file="$work/munge/log" --seed-file="$work/munge/seed" \
  > "$work/munge/out" 2>&1 || skip "munged cannot start here: $(tail -n 1 "$work/munge/log" "$work/munge/out" 2> /dev/null | tr '\n' ' ')"
pids="$pids $(cat "$work/munge/pid")"

cat > "$work/slurm.conf" << CONF
ClusterName=mirotale-test
SlurmctldHost=$host
SlurmctldPort=$base
SlurmdPort=$((base + 1))
SlurmUser=$user
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$work/munge/socket
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
MpiDefault=none
ReturnToService=2
SlurmctldTimeout=30
SlurmdTimeout=30
NodeName=$host CPUs=$cpus State=UNKNOWN
PartitionName=test Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
# Slurm 22.05 starts a cgroup plugin whatever the task and process plugins: the machine's own
# hierarchy, constraining nothing.
printf 'CgroupPlugin=autodetect\nCgroupMountpoint=/sys/fs/cgroup\nConstrainCores=no\nConstrainRAMSpace=no\nConstrainDevices=no\n' > "$work/cgroup.conf"
export SLURM_CONF="$work/slurm.conf"
slurmctld -D -f "$SLURM_CONF" > "$work/slurmctld.out" 2>&1 &
pids="$pids $!"
slurmd -D -f "$SLURM_CONF" > "$work/slurmd.out" 2>&1 &
pids="$pids $!"
ready=""
for i in $(seq 1 40); do
  state=$(sinfo -h -o %t 2> /dev/null | head -n 1)
  case $state in idle*) ready=1; break ;; esac
  sleep 0.5
done
[ -n "$ready" ] || skip "the one-node Slurm did not come up: $(tail -n 2 "$work/slurmctld.log" "$work/slurmd.log" "$work/slurmctld.out" "$work/slurmd.out" 2> /dev/null | tr '\n' ' ')"

# 2,000 short sessions: every outcome, revenue and the player's side, in little time.
cat > "$work/population.json" << 'POP'
{"sessions": 2000, "moments": 3, "seed": 29, "ecpm_spread": 0.5,
 "players": {"region": {"outside": 1, "inside": 1}, "memory_mb": {"2048": 1, "4096": 1},
             "consent": {"not-required": 1, "refused": 1}},
 "networks": {"admob": {"formats": {"interstitial": {"fill": 0.9, "ecpm": 9}, "banner": {"ecpm": 0.5}}},
              "max": {"formats": {"interstitial": {"fill": 0.8, "ecpm": {"outside": 10, "inside": 2}},
                                  "rewarded": {"ecpm": 14}}},
              "ironsource": {"formats": {"rewarded": {"fill": 0.7, "ecpm": 12}}}},
 "walk": {"think_seconds": [2, 4], "away_minutes": [2, 30]},
 "configurations": [{"name": "MAX first", "ad_ids": {"Android": [{"ad_provider": "max"}]}}]}
POP
MIROTALE_BIN="$bin" "$source_dir/scripts/slurm-simulate" "$work/population.json" 8 "$work/out" \
  --partition=test || { echo "FAIL: the jobs could not be submitted"; exit 1; }
"$bin" simulate "$work/population.json" --quiet --colour never --json "$work/one.json" > "$work/one.txt" ||
  { echo "FAIL: the single run failed"; exit 1; }
for i in $(seq 1 240); do
  [ -z "$(squeue -h 2> /dev/null)" ] && break
  sleep 0.5
done
[ -s "$work/out/report.txt" ] || {
  echo "FAIL: no merged report"; cat "$work/out/merge.log" "$work/out"/shard-0.log 2> /dev/null; exit 1; }
# The table from its second line (the first tells the single run's timing) to the replay hint.
body() { sed -n '2,/^Replay a session/p' "$1" | sed '/^Replay a session/d' | grep -v '^$'; }
body "$work/one.txt" > "$work/one.body"
body "$work/out/report.txt" > "$work/merged.body"
if ! diff -u "$work/one.body" "$work/merged.body"; then
  echo "FAIL: the merged report differs from the single run's"
  exit 1
fi
grep -q "All players (2000 sessions)" "$work/merged.body" || { echo "FAIL: not 2,000 sessions"; exit 1; }
echo "PASS: 8 shards on a one-node Slurm merged into the single run's report of 2,000 sessions"
