"""Shared pieces of the benchmark scripts: the C line peer, CPU time and
wake-ups of a process, the station at full line speed, figures."""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import harness  # noqa: E402

# 115200 baud, 8 data bits, no parity, 2 stop bits: 11 bits a character.
CHAR_SECONDS = 11 / 115200


def load():
    with open("/proc/loadavg") as f:
        return f.read().split()[0]


_built = {}


def c_program(name):
    """bench/NAME.c compiled once per run."""
    if name not in _built:
        d = tempfile.mkdtemp(prefix="pruefplatz-bench-")
        _built[name] = os.path.join(d, name)
        subprocess.run(["cc", "-O2", "-o", _built[name], os.path.join(HERE, name + ".c")],
                       check=True)
    return _built[name]


def peer_binary():
    return c_program("line_peer")


def pin(pid, cpu):
    """The process (all its threads) on one core; None leaves it free."""
    if cpu is None:
        return
    for tid in os.listdir("/proc/%d/task" % pid):
        os.sched_setaffinity(int(tid), {cpu})


def _values(text):
    out = {}
    for line in text.splitlines():
        name, value = line.split()
        out.setdefault(name, []).append(int(value))
    return out


def _on(cpu):
    return None if cpu is None else (lambda: os.sched_setaffinity(0, {cpu}))


def run_peer(*args, timeout=600, pass_fds=(), may_stall=False, cpu=None):
    """Runs the peer (on core `cpu` if given); returns {name: [values]} from
    its "name value" lines. With may_stall a missing answer is a result
    ("stalled": exchanges done)."""
    p = subprocess.run([peer_binary(), *[str(a) for a in args]], capture_output=True, text=True,
                       timeout=timeout, pass_fds=pass_fds, preexec_fn=_on(cpu))
    out = _values(p.stdout)
    if p.returncode != 0 and not (may_stall and "stalled" in out):
        raise SystemExit("line_peer %s: %s" % (" ".join(map(str, args)), p.stderr.strip()))
    return out


def start_peer(*args, pass_fds=(), program="line_peer", cpu=None):
    return subprocess.Popen([c_program(program), *[str(a) for a in args]],
                            stdout=subprocess.PIPE, text=True, pass_fds=pass_fds,
                            preexec_fn=_on(cpu))


def finish_peer(proc, timeout=600):
    out, _ = proc.communicate(timeout=timeout)
    if proc.returncode != 0:
        raise SystemExit("line_peer failed")
    return _values(out)


def cpu_ns(pid):
    """CPU time the process has used (all its threads), in nanoseconds."""
    total = 0
    for tid in os.listdir("/proc/%d/task" % pid):
        with open("/proc/%d/task/%s/schedstat" % (pid, tid)) as f:
            total += int(f.read().split()[0])
    return total


def wakeups(pid):
    """Voluntary context switches: each sleep that ended."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("voluntary_ctxt_switches:"):
                return int(line.split()[1])
    return 0


def user_system_ticks(pid):
    """User and system time in clock ticks (/proc/PID/stat): coarse, but
    over a run of seconds it tells which of the two the CPU went to."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]), int(fields[12])


class CpuMeter:
    def __init__(self, pid):
        self.pid = pid
        self.cpu0, self.t0, self.wake0 = cpu_ns(pid), time.monotonic(), wakeups(pid)
        self.ticks0 = user_system_ticks(pid)

    def stop(self):
        self.cpu = cpu_ns(self.pid) - self.cpu0
        self.elapsed = time.monotonic() - self.t0
        self.wakes = wakeups(self.pid) - self.wake0
        self.percent = 100.0 * self.cpu / 1e9 / self.elapsed
        user, system = (b - a for a, b in zip(self.ticks0, user_system_ticks(self.pid)))
        # The share of the CPU time spent in the program itself.
        self.user_share = user / (user + system) if user + system else 0.0
        return self


def set_full_speed(st):
    """Baud field to the divisor 1 (115200) through the menu."""
    st.wait_for_text("Baud Rate:", where=harness.MENU)
    st.set_baud(harness.FULL_SPEED)


def select_lsv2(st):
    """The first ENQ only selects the block protocol."""
    st.send(harness.ENQ)
    st.wait_for_text(" 05", where=harness.MESSAGES)
    if st.recv(timeout=0.3):
        raise SystemExit("the first ENQ was answered")


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


def median(values):
    return statistics.median(values)


def spread(values):
    """min .. max of repeated figures."""
    return "%s .. %s" % (min(values), max(values))


def have_program(name):
    return shutil.which(name) is not None


def install_debian_package(name):
    """A peer program for comparison; the benchmark may install it."""
    if have_program(name):
        return True
    sudo = [] if os.getuid() == 0 else ["sudo"]
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(sudo + ["apt-get", "install", "-y", "-q", "--no-install-recommends", name],
                   env=env, capture_output=True)
    return have_program(name)
