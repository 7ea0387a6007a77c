#!/usr/bin/env python3
"""The world hall of fame's server under load, on loopback only, bounded in count and time.

SUBMITTERS clients send RECORDS records (distinct good games, the same games again, and bad
ones: truncated, random bytes, a doctored score with its checksum mended) while READERS
clients read the hall. Then it checks that every good game ended verified and listed exactly
once and every bad one refused, and prints submissions a second, verification time, p50/p99
latency of reads and submissions, and the CPU and memory of the server processes. Runs:
  sqlite    one server on a SQLite file
  postgres  two servers sharing one PostgreSQL (started in a scratch folder on a loopback port)
  kill      SQLite, the server SIGKILLed in the middle of the load and started again: no
            accepted entry lost or half-written, the accepted-but-unverified ones verified
Usage: bench/server_load.py [--runs sqlite,postgres,kill] [--records N] [--games N]
                            [--submitters N] [--readers N] [--threads N] [--bin DIR]
"""
import argparse
import concurrent.futures
import http.client
import json
import os
import random
import shutil
import signal
import socket
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
TAIL_SCORE = 58  # the record's score, counted from its end


def fail(text):
    print("server_load: " + text, file=sys.stderr)
    sys.exit(1)


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


# ---- the games ---------------------------------------------------------------------------

SCRIPT = ("300 key 0x1C\n600 key 0x1C\n1000 key 0x1C\n1500 key 0x1C\n1700 key 0x1C\n"
          "2600 key 0x01\n3000 key 0x50\n3010 key 0x50\n3020 key 0x50\n3030 key 0x50\n"
          "3040 key 0x1C\n3200 text \"{name}\"\n3310 key 0x1C\n")


def play_one(bindir, folder, name):
    os.makedirs(folder, exist_ok=True)
    shutil.copy(os.path.join(bindir, "tq.rhf"), os.path.join(folder, "tq.rhf"))
    with open(os.path.join(folder, "s.txt"), "w") as f:
        f.write(SCRIPT.format(name=name))
    subprocess.run([os.path.join(bindir, "tqworm-headless"), "--script", "s.txt",
                    "--max-ticks", "3500"], cwd=folder, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=60)
    with open(os.path.join(folder, "hall01.tqr"), "rb") as f:
        data = f.read()
    shutil.rmtree(folder, ignore_errors=True)
    return data


def make_games(bindir, count, work):
    """count distinct verified games: one short game, each kept under its own name."""
    t0 = time.time()
    names = ["LOAD %04d" % i for i in range(count)]
    with concurrent.futures.ThreadPoolExecutor(max(1, min(8, (os.cpu_count() or 2) // 2))) as ex:
        out = list(ex.map(lambda n: play_one(bindir, os.path.join(work, n.replace(" ", "_")), n),
                          names))
    if len(set(out)) != count:
        fail("the games played are not all distinct")
    print("played %d games for the load in %.1f s" % (count, time.time() - t0))
    return out


def mend(r):
    c = zlib.crc32(r[:-4]) & 0xFFFFFFFF
    return r[:-4] + c.to_bytes(4, "little")


def make_jobs(games, total, rng):
    """(kind, bytes) to send: each game once, about a third as many again as duplicates, and
    the rest bad."""
    jobs = [("good", g) for g in games]
    dups = min(len(games), max(0, total - len(jobs)) // 3)
    jobs += [("good", rng.choice(games)) for _ in range(dups)]
    while len(jobs) < total:
        g = rng.choice(games)
        k = rng.randrange(3)
        if k == 0:
            jobs.append(("bad", g[:rng.randrange(len(g))]))
        elif k == 1:
            jobs.append(("bad", os.urandom(rng.randrange(1, 4096))))
        else:
            r = bytearray(g)
            r[len(r) - TAIL_SCORE] ^= 1 + rng.randrange(255)
            jobs.append(("doctored", mend(bytes(r))))
    rng.shuffle(jobs)
    return jobs


# ---- servers -----------------------------------------------------------------------------

class Server:
    def __init__(self, bindir, database, work, port, threads):
        self.bindir, self.database, self.work, self.port = bindir, database, work, port
        self.threads = threads
        self.proc = None
        self.logs = []

    def start(self):
        log = open(os.path.join(self.work, "server%d-%d.log" % (self.port, len(self.logs))), "w")
        self.logs.append(log)
        self.proc = subprocess.Popen(
            [os.path.join(self.bindir, "tqworm-server"), "--listen", "127.0.0.1:%d" % self.port,
             "--database", self.database, "--archive", os.path.join(self.bindir, "tq.rhf"),
             "--rate-submit", "0", "--rate-read", "0", "--threads", str(self.threads), "--quiet",
             "--work", os.path.join(self.work, "play%d" % self.port)],
            stdout=subprocess.PIPE, stderr=log, text=True)
        line = self.proc.stdout.readline()
        if "listening" not in line:
            fail("the server did not start: " + line.strip())
        self.cpu0 = self.cpu()

    def cpu(self):
        """(own CPU seconds, CPU seconds of its finished playbacks)"""
        with open("/proc/%d/stat" % self.proc.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        tick = os.sysconf("SC_CLK_TCK")
        return ((int(fields[11]) + int(fields[12])) / tick,
                (int(fields[13]) + int(fields[14])) / tick)

    def peak_memory_mb(self):
        with open("/proc/%d/status" % self.proc.pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024
        return 0

    def stop(self, sig=signal.SIGTERM):
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(sig)
            self.proc.wait(timeout=30)
        self.proc = None


def get_json(port, path, timeout=10):
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
    try:
        c.request("GET", path)
        r = c.getresponse()
        body = r.read()
        return r.status, (json.loads(body) if body[:1] in (b"{", b"[") else body)
    finally:
        c.close()


class Postgres:
    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="tq_load_pg_")
        self.bin = next((b for b in ("/usr/lib/postgresql/%s/bin" % v for v in ("17", "16", "15"))
                         if os.path.exists(b + "/initdb")), None)
        self.run_as = ["runuser", "-u", "postgres", "--"] if os.getuid() == 0 else []
        self.port = free_port()
        self.up = False

    def start(self):
        if not self.bin:
            fail("no PostgreSQL (apt-get install postgresql)")
        if os.getuid() == 0:
            shutil.chown(self.dir, "postgres")
        data = os.path.join(self.dir, "data")
        quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(self.run_as + [self.bin + "/initdb", "-A", "trust", "-U", "tq", "-D", data],
                       check=True, **quiet)
        subprocess.run(self.run_as + [self.bin + "/pg_ctl", "-D", data, "-w", "-l",
                                      os.path.join(self.dir, "pg.log"), "-o",
                                      "-p %d -k %s -c listen_addresses=127.0.0.1 -c max_connections=300"
                                      % (self.port, self.dir), "start"], check=True, **quiet)
        self.up = True
        subprocess.run(self.run_as + [self.bin + "/createdb", "-h", "127.0.0.1", "-p",
                                      str(self.port), "-U", "tq", "hall"], check=True, **quiet)
        return "postgresql://tq@127.0.0.1:%d/hall" % self.port

    def stop(self):
        if self.up:
            subprocess.run(self.run_as + [self.bin + "/pg_ctl", "-D", os.path.join(self.dir, "data"),
                                          "-m", "fast", "-w", "stop"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.up = False
        shutil.rmtree(self.dir, ignore_errors=True)


# ---- the load ----------------------------------------------------------------------------

def pct(values, p):
    if not values:
        return float("nan")
    v = sorted(values)
    return v[min(len(v) - 1, int(len(v) * p / 100))] * 1000


class Load:
    """Submitters and readers against the servers' ports (chosen in turn)."""

    def __init__(self, ports, jobs, submitters, readers, deadline):
        self.ports, self.jobs = ports, jobs
        self.submitters, self.readers = submitters, readers
        self.deadline = deadline
        self.lock = threading.Lock()
        self.next_job = 0
        self.sent = 0
        self.answers = [None] * len(jobs)  # (status, json)
        self.submit_lat, self.read_lat = [], []
        self.read_errors = 0
        self.retries = 0
        self.done = threading.Event()

    def take(self):
        with self.lock:
            if self.next_job >= len(self.jobs):
                return -1
            self.next_job += 1
            return self.next_job - 1

    def submitter(self, n):
        conn = None
        while True:
            i = self.take()
            if i < 0:
                break
            kind, body = self.jobs[i]
            port = self.ports[i % len(self.ports)]
            while True:  # a server that is down is asked again until it is back
                try:
                    if conn is None or conn.port != port:
                        conn = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
                    t0 = time.perf_counter()
                    conn.request("POST", "/api/records", body,
                                 {"Content-Type": "application/octet-stream"})
                    r = conn.getresponse()
                    data = r.read()
                    lat = time.perf_counter() - t0
                    if r.status == 503:
                        raise ConnectionError("503")
                    self.answers[i] = (r.status, json.loads(data))
                    with self.lock:
                        self.submit_lat.append(lat)
                        self.sent += 1
                    break
                except (OSError, http.client.HTTPException, ConnectionError, ValueError):
                    if conn:
                        conn.close()
                    conn = None
                    with self.lock:
                        self.retries += 1
                    if time.time() > self.deadline:
                        self.answers[i] = (0, {"error": "no answer before the deadline"})
                        break
                    time.sleep(0.05)
        if conn:
            conn.close()

    def reader(self, n):
        conn = None
        k = 0
        while not self.done.is_set() and time.time() < self.deadline:
            port = self.ports[(n + k) % len(self.ports)]
            k += 1
            try:
                if conn is None or conn.port != port:
                    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
                t0 = time.perf_counter()
                conn.request("GET", "/api/hall?limit=10")
                r = conn.getresponse()
                r.read()
                lat = time.perf_counter() - t0
                if r.status != 200:
                    raise ConnectionError(str(r.status))
                with self.lock:
                    self.read_lat.append(lat)
            except (OSError, http.client.HTTPException, ConnectionError):
                if conn:
                    conn.close()
                conn = None
                with self.lock:
                    self.read_errors += 1
                time.sleep(0.05)
        if conn:
            conn.close()

    def run(self, during=None):
        t0 = time.time()
        subs = [threading.Thread(target=self.submitter, args=(n,)) for n in range(self.submitters)]
        reads = [threading.Thread(target=self.reader, args=(n,)) for n in range(self.readers)]
        for t in subs + reads:
            t.start()
        if during:
            during(self)
        for t in subs:
            t.join()
        self.send_seconds = time.time() - t0
        self.done.set()
        for t in reads:
            t.join()


def wait_drained(ports, deadline):
    """Until no entry is pending; the seconds it took."""
    t0 = time.time()
    while time.time() < deadline:
        st, j = get_json(ports[0], "/api/stats")
        if st == 200 and j.get("database") and j["database"]["pending"] == 0:
            return time.time() - t0
        time.sleep(0.2)
    fail("entries still pending at the deadline")


def check(ports, load, problems):
    """Every good game verified and listed once, every bad one refused."""
    ids_of = {}  # the game's bytes -> ids answered
    bad_ids = set()
    for (kind, body), ans in zip(load.jobs, load.answers):
        st, j = ans
        if st == 0:
            problems.append("a submission got no answer: %s" % j)
            continue
        if kind == "bad":
            if st != 422 or j.get("state") != "refused":
                problems.append("a bad record was answered %d %s" % (st, j))
            continue
        if st not in (200, 202) or "id" not in j:
            problems.append("a %s record was answered %d %s" % (kind, st, j))
            continue
        if kind == "doctored":
            bad_ids.add(j["id"])
        else:
            ids_of.setdefault(body, set()).add(j["id"])
    for body, ids in ids_of.items():
        if len(ids) != 1:
            problems.append("one game got %d entries" % len(ids))
    good_ids = {i for ids in ids_of.values() for i in ids}

    def state(i):
        return i, get_json(ports[i % len(ports)], "/api/records/%d/state" % i)

    with concurrent.futures.ThreadPoolExecutor(16) as ex:
        states = dict(ex.map(state, sorted(good_ids | bad_ids)))
    for i in good_ids:
        st, j = states[i]
        if st != 200 or j.get("state") != "verified":
            problems.append("good entry %d: %s" % (i, j))
    for i in bad_ids:
        st, j = states[i]
        if st != 200 or j.get("state") != "refused":
            problems.append("doctored entry %d: %s" % (i, j))
    listed = []
    offset = 0
    while True:
        st, j = get_json(ports[0], "/api/hall?limit=100&offset=%d" % offset)
        if st != 200:
            problems.append("the hall answered %d" % st)
            break
        listed += [e["id"] for e in j["entries"]]
        if len(j["entries"]) < 100:
            break
        offset += 100
    if sorted(listed) != sorted(good_ids):
        problems.append("the hall lists %d entries (%d distinct), not the %d good games" %
                        (len(listed), len(set(listed)), len(good_ids)))
    return ids_of


def stats(ports):
    out = []
    for p in ports:
        st, j = get_json(p, "/api/stats")
        out.append(j["process"] if st == 200 else {})
    return out


def report(title, servers, load, drain_s, extra=""):
    sub = load.submit_lat
    print("\n== %s ==" % title)
    print("  %d submissions by %d clients in %.1f s: %.0f a second (%d retried)%s" %
          (len(load.jobs), load.submitters, load.send_seconds, len(load.jobs) / load.send_seconds,
           load.retries, extra))
    print("  queue drained %.1f s after the last submission" % drain_s)
    print("  submission latency p50 %.1f ms, p99 %.1f ms" % (pct(sub, 50), pct(sub, 99)))
    print("  hall reads by %d clients: %d, p50 %.1f ms, p99 %.1f ms (%d failed)" %
          (load.readers, len(load.read_lat), pct(load.read_lat, 50), pct(load.read_lat, 99),
           load.read_errors))
    for s, st in zip(servers, stats([s.port for s in servers])):
        own, kids = s.cpu()
        print("  server :%d  playbacks %d, verification mean %.1f ms max %d ms; CPU %.1f s own "
              "+ %.1f s playbacks; peak memory %.0f MB" %
              (s.port, st.get("playbacks", 0), st.get("verification_ms_mean", 0),
               st.get("verification_ms_max", 0), own - s.cpu0[0], kids - s.cpu0[1],
               s.peak_memory_mb()))


def run(kind, args, games, work):
    rng = random.Random(30 + len(kind))
    jobs = make_jobs(games, args.records, rng)
    deadline = time.time() + args.time_limit
    pg = None
    problems = []
    try:
        if kind == "postgres":
            pg = Postgres()
            url = pg.start()
            servers = [Server(args.bin, url, work, free_port(), args.threads) for _ in range(2)]
        else:
            db = os.path.join(work, kind + ".db")
            servers = [Server(args.bin, "sqlite:" + db, work, free_port(), args.threads)]
        for s in servers:
            s.start()
        ports = [s.port for s in servers]
        load = Load(ports, jobs, args.submitters, args.readers, deadline)
        killed = {}

        def kill_midway(ld):
            # SIGKILL once two fifths are answered; start again at once on the same port.
            while ld.sent < len(jobs) * 2 // 5 and time.time() < deadline:
                time.sleep(0.01)
            killed["accepted"] = sum(1 for a in ld.answers if a and a[0] in (200, 202))
            st = stats(ports)[0]
            killed["verified"] = st.get("playbacks", 0)
            servers[0].stop(signal.SIGKILL)
            servers[0].start()

        load.run(kill_midway if kind == "kill" else None)
        drain = wait_drained(ports, deadline)
        check(ports, load, problems)
        extra = ""
        if kind == "kill":
            extra = ("; killed with %d accepted, %d of them played back" %
                     (killed["accepted"], killed["verified"]))
            # Every accepted good game's bytes are served back whole.
            for (k, body), (st, j) in zip(jobs, load.answers):
                if k == "good" and st in (200, 202):
                    c = http.client.HTTPConnection("127.0.0.1", ports[0], timeout=10)
                    c.request("GET", "/api/records/%d" % j["id"])
                    r = c.getresponse()
                    rec = r.read()
                    c.close()
                    if r.status != 200 or rec != body:
                        problems.append("entry %d is not the record sent" % j["id"])
        report({"sqlite": "SQLite, one server", "postgres": "PostgreSQL, two servers",
                "kill": "SQLite, SIGKILLed at two fifths and started again"}[kind],
               servers, load, drain, extra)
        for s in servers:
            s.stop()
        if kind != "postgres":
            with sqlite3.connect(db) as c:
                ok = c.execute("PRAGMA integrity_check").fetchone()[0]
                n = c.execute("SELECT count(*) FROM records").fetchone()[0]
            if ok != "ok":
                problems.append("the SQLite file is damaged: " + ok)
            print("  database: %d rows, integrity %s" % (n, ok))
    finally:
        for s in locals().get("servers", []):
            s.stop(signal.SIGKILL)
        if pg:
            pg.stop()
    if problems:
        print("  FAILED:\n    " + "\n    ".join(problems[:20]) +
              ("\n    ... %d more" % (len(problems) - 20) if len(problems) > 20 else ""))
        return False
    print("  every good game verified and listed exactly once, every bad record refused")
    return True


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--runs", default="sqlite,postgres,kill")
    ap.add_argument("--records", type=int, default=5000)
    ap.add_argument("--games", type=int, default=1000, help="distinct good games")
    ap.add_argument("--submitters", type=int, default=200)
    ap.add_argument("--readers", type=int, default=50)
    ap.add_argument("--threads", type=int, default=64,
                    help="the server's --threads: a client that keeps its connection holds one")
    ap.add_argument("--time-limit", type=float, default=300, help="seconds for one run")
    ap.add_argument("--bin", default=os.path.join(ROOT, "build", "bin"))
    args = ap.parse_args()
    args.bin = os.path.abspath(args.bin)
    for p in ("tqworm-server", "tqworm-headless", "tq.rhf"):
        if not os.path.exists(os.path.join(args.bin, p)):
            fail("no %s in %s (build it first)" % (p, args.bin))
    work = tempfile.mkdtemp(prefix="tq_load_")
    ok = True
    try:
        games = make_games(args.bin, args.games, os.path.join(work, "games"))
        for kind in args.runs.split(","):
            ok = run(kind, args, games, work) and ok
    finally:
        shutil.rmtree(work, ignore_errors=True)
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
