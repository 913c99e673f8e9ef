#!/usr/bin/env python3
"""The statistics server's bounds and start-up as a hostile client and an
operator meet them, on loopback.

Usage: stats_bounds.py TARNWICK FOLDER. FOLDER is the server's working folder
(with the engine's "modules" and "data"). Checks, each as a table of cases:
the starts the utility takes or refuses with one line (--file); uploads with
a failing formula, refused whole with 400 while the module's tables stay;
the version bound, past which new versions are refused with 400 while the
cost of an upload stays; a clean restart that answers every acknowledged
version within about the memory the running server held; and a full table
whose old rows stay while new ones are refused. Every request has a timeout;
the runs are fixed in size.
"""
import http.client
import json
import os
import signal
import socket
import subprocess
import sys
import time

BIN, FOLDER = sys.argv[1], sys.argv[2]
failures = []


def check(what, good, detail=""):
    if not good:
        failures.append("%s%s" % (what, ": " + detail if detail else ""))


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def fresh(name):
    """A working folder of its own for a part of the run, with the engine's files."""
    folder = os.path.join(FOLDER, name)
    os.makedirs(folder)
    for d in ("modules", "data"):
        os.symlink(os.path.realpath(os.path.join(FOLDER, d)), os.path.join(folder, d))
    return folder


class Server:
    def __init__(self, folder, *options):
        self.port = free_port()
        self.err = open(os.path.join(FOLDER, "err"), "a")
        self.proc = subprocess.Popen([BIN, "--utility=stats_server", "-p", str(self.port)] + list(options),
                                     cwd=folder, stdout=subprocess.DEVNULL, stderr=self.err)
        for _ in range(300):
            try:
                self.request("GET", "/?type=status")
                return
            except OSError:
                if self.proc.poll() is not None:
                    break
                time.sleep(0.05)
        sys.exit("FAIL: the server with %s did not start" % (options,))

    def request(self, method, path, body=None):
        c = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        c.request(method, path, body)
        r = c.getresponse()
        text = r.read().decode()
        c.close()
        return r.status, text

    def rss_mb(self):
        for line in open("/proc/%d/status" % self.proc.pid):
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) // 1024
        return 0

    def stop(self):
        self.proc.send_signal(signal.SIGTERM)
        status = self.proc.wait(timeout=60)
        check("SIGTERM ends the server cleanly", status == 0, "status %d" % status)


DEFINITIONS = [
    {"name": "quit", "tables": [{"name": "where", "key": "[x, y]"}, {"name": "quits", "global_scope": True}]},
    {"name": "die", "tables": [{"name": "pick", "key": "[10, 20][z]", "global_scope": True}]},
]


def define(server):
    status, text = server.request("POST", "/", json.dumps(
        {"type": "upload_table_definitions", "module": "m", "definition": DEFINITIONS}))
    check("definitions", status == 200 and json.loads(text)["status"] == "ok", text)


def upload(samples, version="1.0", level="a.cfg", user=1):
    return json.dumps({"type": "stats", "version": version, "module": "m", "module_version": "2", "user_id": user,
                       "levels": [{"level": level, "stats": samples}]})


def rows(server, version="1.0", level="a.cfg"):
    status, text = server.request("GET", "/?version=%s&module=m&module_version=2&level=%s" % (version, level))
    return {t["type"]: (t["total"], {t2["name"]: {json.dumps(e["key"]): e["value"] for e in t2["entries"]}
                                     for t2 in t["tables"]}) for t in json.loads(text)}


def quits(cells):
    return [{"type": "quit", "x": x, "y": y} for x, y in cells]


# Starts: what | options | exit status (None: it runs) | the line it writes.
folder = fresh("starts")
os.makedirs(os.path.join(folder, "a folder.json"))
open(os.path.join(folder, "torn.json"), "w").write('{"torn')
STARTS = [
    ("a data file not there yet", ["--file", "new/data.json"], None,
     "NO DATA FILE new/data.json YET: STARTING WITHOUT DATA; THE FIRST WRITE MAKES IT"),
    ("a data file that cannot be read", ["--file", "a folder.json"], 1,
     "stats_server(): not started: COULD NOT READ a folder.json: IT IS A FOLDER"),
    ("a data file that does not read", ["--file", "torn.json"], 1,
     "stats_server(): not started: COULD NOT READ torn.json: PARSE ERROR: torn.json: line 1"),
]
for what, options, status, line in STARTS:
    if status is None:
        server = Server(folder, *options)
        define(server)
        server.request("POST", "/", upload(quits([(1, 2)])))
        server.stop()
        written = os.path.join(folder, options[1])
        check(what + ": written there at the stop", os.path.exists(written) and "a.cfg" in open(written).read())
        server = Server(folder, *options)
        check(what + ": read back", rows(server).get("quit", (0,))[0] == 1, str(rows(server)))
        server.stop()
        err = open(os.path.join(FOLDER, "err")).read()
        check(what + ": says so", line in err)
        continue
    run = subprocess.run([BIN, "--utility=stats_server", "-p", str(free_port())] + options, cwd=folder,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=30)
    err = run.stderr.decode(errors="replace")
    check(what + ": exit status", run.returncode == status, "%d" % run.returncode)
    check(what + ": one line", line in err and "ASSERTION" not in err and "src/" not in err, err[-400:])
print("stats bounds: %d starts" % len(STARTS))

# A failing formula refuses its upload whole, answered 400 with the reason;
# the module's tables stay and its status shows the failure and its time:
# what | samples | status | text in the reply | the die rows over all levels after it.
server = Server(fresh("failing"))
define(server)
FAILING = [
    ("a good upload", [{"type": "die", "z": 0}], 200, '"ok"', (1, {"pick": {"10": 1}})),
    ("a sample that fails after a good one", [{"type": "die", "z": 1}, {"type": "die", "z": 5}], 400,
     "THE UPLOAD IS REFUSED, NOTHING OF IT KEPT: level a.cfg, sample 2: TABLE pick: KEY FORMULA [10, 20][z]",
     (1, {"pick": {"10": 1}})),
    ("a good upload after it", [{"type": "die", "z": 1}], 200, '"ok"', (2, {"pick": {"10": 1, "20": 1}})),
]
for what, samples, status, text, after in FAILING:
    got, reply = server.request("POST", "/cgi-bin/upload-tarnwick", upload(samples))
    check(what, got == status and text in reply, "%d %s" % (got, reply[:300]))
    check(what + ": the rows after it", rows(server, level="").get("die") == after, str(rows(server, level="")))
state = json.loads(server.request("GET", "/?type=status")[1])["m"]
check("the status after a failing sample", state.startswith("TABLE pick: KEY FORMULA [10, 20][z] ") and
      " (level a.cfg, sample 2, at 20" in state and state.endswith("Z)"), state)
server.stop()
print("stats bounds: %d uploads with a failing formula" % len(FAILING))

# Versions: 1500 uploads, each of a new engine version; past the bound of
# 1000 version records (each version's and the one over all versions) they
# are refused, and a known version still counts. The rate at the bound is
# that at 100 versions.
folder = fresh("versions")
server = Server(folder)
define(server)
acked, refused, rate = [], [], {}
for v in range(1500):
    start = time.monotonic() if v in (0, 899) else start
    status, reply = server.request("POST", "/", upload(quits([(v, 1)]), version="v%d" % v))
    (acked if status == 200 else refused).append(v)
    if status != 200 and len(refused) == 1:
        check("a version past the bound", status == 400 and "THE MOST IT MAY: AN UPLOAD OF ANOTHER ENGINE OR MODULE "
              "VERSION (\"v%d\", \"2\") IS REFUSED; THE DATA HELD STAYS" % v in json.loads(reply)["message"],
              reply[:300])
    if v in (99, 998):
        rate[v + 1] = 100 / (time.monotonic() - start)
check("the versions taken", acked == list(range(999)), "%d taken, %d refused" % (len(acked), len(refused)))
status, _ = server.request("POST", "/", upload(quits([(5, 1)]), version="v5"))
check("a known version past the bound", status == 200)
check("the upload rate at the bound", rate[999] > rate[100] / 2, "%.0f/s at 100, %.0f/s at 999" % (rate[100],
                                                                                                rate[999]))
print("stats bounds: uploads/s at 100 versions: %.0f, at the bound of 1000: %.0f; %d of 1500 versions taken"
      % (rate[100], rate[999], len(acked)))

# A clean restart answers every acknowledged version, and takes about the
# memory the running server held.
table = []
for versions, options in ((1500, []), (20000, ["--max-versions", "20001", "--max-levels", "40001"])):
    if versions != 1500:
        folder = fresh("versions-%d" % versions)
        server = Server(folder, *options)
        define(server)
        acked = [v for v in range(versions)
                 if server.request("POST", "/", upload(quits([(v, 1)]), version="v%d" % v))[0] == 200]
    before = server.rss_mb()
    server.stop()
    server = Server(folder, *options)
    after = server.rss_mb()
    answered = sum(1 for v in acked if rows(server, "v%d" % v).get("quit", (0,))[0] >= 1)
    table.append((versions, len(acked), answered, before, after))
    check("%d versions: every acknowledged one answers after the restart" % versions, answered == len(acked),
          "%d of %d" % (answered, len(acked)))
    check("%d versions: the memory after the restart" % versions, after <= before * 1.25 + 8,
          "%d MB before, %d MB after" % (before, after))
    server.stop()
print("stats bounds: restart: versions uploaded | acknowledged | answered after the restart | RSS before | after")
for versions, taken, answered, before, after in table:
    print("stats bounds:   %6d | %6d | %6d | %4d MB | %4d MB" % (versions, taken, answered, before, after))

# A full table keeps its rows: a player's rows, then anonymous uploads of
# many new cells (the first 68 KB), with at most 40 rows per module and 10
# per upload. What | user | cells | text in the reply | the player's rows | rows held.
server = Server(fresh("full"), "--max-rows", "40", "--max-upload-rows", "10")
define(server)
many = [(100 + i, i) for i in range(1500)]
FULL = [
    ("a player's rows", 1, [(1, 1), (2, 2)], '"ok"', {"[1, 1]": 1, "[2, 2]": 1}, 8),
    ("68 KB of new cells", 0, many, "THE MODULE'S TABLES ARE FULL: 2990 NEW ROWS", {"[1, 1]": 1, "[2, 2]": 1}, 18),
    ("more new cells", 0, many[5:], "NEW ROWS AND 0 NEW LEVELS ARE NOT KEPT", {"[1, 1]": 1, "[2, 2]": 1}, 28),
    ("more", 0, many[10:], "NOT KEPT", {"[1, 1]": 1, "[2, 2]": 1}, 38),
    ("the last rows", 0, many[15:], "NOT KEPT", {"[1, 1]": 1, "[2, 2]": 1}, 40),
    ("the player again, once in a new cell", 1, [(1, 1), (3, 3)], "2 NEW ROWS AND", {"[1, 1]": 2, "[2, 2]": 1}, 40),
]
total = 0
for what, user, cells, text, player, held in FULL:
    status, reply = server.request("POST", "/", upload(quits(cells), user=user))
    total += len(cells)
    check(what, status == 200 and text in reply, "%d %s" % (status, reply[:300]))
    got = rows(server).get("quit", (0, {"where": {}}))
    check(what + ": the player's rows stay", all(got[1]["where"].get(k) == n for k, n in player.items()), str(player))
    check(what + ": every sample counted", got[0] == total, "%d of %d" % (got[0], total))
    where = sum(len(rows(server, version)["quit"][1].get("where", {})) for version in ("1.0", ""))
    # Besides "where", the four scopes' "quits" rows.
    check(what + ": the rows held", where + 4 == held, "%d" % (where + 4))
server.stop()
print("stats bounds: %d uploads against a full table" % len(FULL))

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
