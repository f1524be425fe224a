# What the real-window benchmarks share: a process's CPU time and wakeups,
# a median, and a program started and left running under kel-first-frame
# ($first, adding its pid to $bg). Sourced.

# CPU time in ns (all threads, from the scheduler's own accounts: finer
# than the 10 ms ticks of /proc/PID/stat) and context switches of a process.
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ s += $1 } END { printf "%d", s }'; }
wakeups() { cat /proc/"$1"/task/*/status | awk '/^(non)?voluntary_ctxt_switches/ { s += $2 } END { print s }'; }
peak_mib() { awk '/^VmHWM/ {printf "%.1f", $2 / 1024}' "/proc/$1/status"; }
# "CPU% WAKEUPS" over $2 seconds.
cpu_over() {
  local pid=$1 secs=$2 t0 t1 w0 w1
  t0=$(cpu_ns "$pid") w0=$(wakeups "$pid")
  sleep "$secs"
  t1=$(cpu_ns "$pid") w1=$(wakeups "$pid")
  awk -v d=$((t1 - t0)) -v s="$secs" -v w=$((w1 - w0)) 'BEGIN {printf "%.3f %d", 100 * d / 1e9 / s, w}'
}
median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

# Starts a program and leaves it running: "PID WINDOW".
launch() {
  local out
  out=$("$first" -t 20 -k "$@") || return 1
  bg+=($(sed 's/.*pid=\([0-9]*\).*/\1/' <<<"$out"))
  sed 's/.*pid=\([0-9]*\) window=\(0x[0-9a-f]*\).*/\1 \2/' <<<"$out"
}
