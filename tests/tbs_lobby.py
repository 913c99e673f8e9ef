#!/usr/bin/env python3
"""The turn-based server's HTTP answers and its forgetting lobby, on loopback.

Usage: tbs_lobby.py PORT PID AB. The server runs with --max-games 2000,
--finished-grace 1 and --idle-timeout 3. Checks a table of requests and their
answers; that games past the bound are refused while another client is
served, and dropped once idle; that thousands of games played to their end
leave neither games nor sessions behind (the server's RSS stays flat); and
that a player of a dropped game is told why.
"""
import http.client
import json
import socket
import subprocess
import sys
import threading
import time

PORT = int(sys.argv[1])
PID = int(sys.argv[2])
AB = sys.argv[3]


def fail(text):
    print("FAIL: " + text)
    sys.exit(1)


def rss_kb():
    for line in open("/proc/%d/status" % PID):
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    fail("no VmRSS for the server")


def exchange(raw):
    """Sends the bytes as they are; the status code and body of the reply."""
    s = socket.create_connection(("127.0.0.1", PORT), timeout=10)
    s.sendall(raw)
    reply = b""
    while True:
        data = s.recv(65536)
        if not data:
            break
        reply += data
    s.close()
    head, _, body = reply.partition(b"\r\n\r\n")
    return int(head.split(b" ")[1]) if head else 0, body


def post(doc, session=None):
    conn = http.client.HTTPConnection("127.0.0.1", PORT, timeout=15)
    headers = {"Content-Type": "application/json"}
    if session is not None:
        headers["Cookie"] = "session=%d" % session
    conn.request("POST", "/tbs", json.dumps(doc), headers)
    reply = conn.getresponse()
    body = reply.read().decode()
    conn.close()
    if reply.status != 200:
        fail("%s gave %d: %s" % (doc, reply.status, body))
    return json.loads(body)


def lobby():
    return post({"type": "get_status", "last_seen": -1})["games"]


def wait_until(what, test, within):
    end = time.monotonic() + within
    while not test():
        if time.monotonic() > end:
            fail("%s did not happen within %.0f s" % (what, within))
        time.sleep(0.1)


def raw_post(body, extra=b""):
    return b"POST /tbs HTTP/1.1\r\nHost: x\r\n" + extra + b"Content-Length: %d\r\n\r\n" % len(body) + body


# What | request bytes | status | text in the body
CASES = [
    ("an unknown page", b"GET /favicon.ico HTTP/1.1\r\n\r\n", 404, b""),
    ("a path going up", b"GET /../ HTTP/1.1\r\n\r\n", 404, b""),
    ("the monitor without a state", b"GET /tbs_monitor HTTP/1.1\r\n\r\n", 404, b""),
    ("a list", raw_post(b"[]"), 400, b"a turn-based request is a map with a \"type\", not a list"),
    ("a text", raw_post(b'"hello"'), 400, b"not a string"),
    ("no document", raw_post(b"{type"), 400, b"ERROR PARSING JSON"),
    ("a type that is no text", raw_post(b'{"type": 5}'), 200, b'"type": "error"'),
    ("no blank after the colon", b'POST /tbs HTTP/1.1\r\nContent-Length:19\r\n\r\n{"type": "nothing"}', 200,
     b"unknown_message"),
    ("two lengths", b"POST /tbs HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n{}", 400,
     b"two different Content-Length headers"),
    ("HTTP/3", b"GET /tbs_monitor.html HTTP/3\r\n\r\n", 505, b""),
]
for what, raw, status, text in CASES:
    got, body = exchange(raw)
    if got != status or text not in body or b"src/" in body or b"ASSERTION" in body:
        fail("%s: %d %r" % (what, got, body[:300]))
print("tbs lobby: %d requests answered as they should be" % len(CASES))

# The bound: 20,000 requests for games, of which 2000 are made; another
# client is served meanwhile, and the memory stays put.
before = rss_kb()
with open("create.json", "w") as f:
    json.dump({"type": "create_game", "game_type": "take_away", "users": []}, f)
load = subprocess.Popen([AB, "-q", "-l", "-s", "10", "-n", "20000", "-c", "50", "-p", "create.json", "-T",
                         "application/json", "http://127.0.0.1:%d/tbs" % PORT],
                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
worst = 0.0
while load.poll() is None:
    start = time.monotonic()
    lobby()
    worst = max(worst, time.monotonic() - start)
    time.sleep(0.02)
output = load.communicate()[0].decode()
if "Complete requests:      20000" not in output or "Failed requests:        0" not in output:
    fail("ab: " + output[-600:])
games = lobby()
# On a loaded machine the run can outlast the idle time, so the first games
# may already be gone: fill the lobby up again until the server refuses.
topped_up = 0
while True:
    refused = post({"type": "create_game", "game_type": "take_away", "users": []})
    if refused["type"] != "game_created" or topped_up > 2000:
        break
    topped_up += 1
held = lobby()
after = rss_kb()
print("tbs lobby: 20000 game requests, %d games held (%d more made after), RSS %d -> %d kB; "
      "the lobby waited at most %.0f ms meanwhile" % (len(games), topped_up, before, after, 1000 * worst))
if len(games) > 2000 or len(held) > 2000 or len(games) + topped_up < 2000 or refused["type"] != "create_game_failed" \
        or "holds 2000 games" not in refused["message"]:
    fail("the bound: %d games, %d more made, %d held, %s" % (len(games), topped_up, len(held), refused))
if worst > 1.0:
    fail("the lobby waited %.2f s beside the load" % worst)
if after - before > 20000:
    fail("2000 games took %d kB" % (after - before))
# Nobody plays them: they go after the idle time, and there is room again.
wait_until("dropping the idle games", lambda: not lobby(), 8)
if post({"type": "create_game", "game_type": "take_away", "users": []})["type"] != "game_created":
    fail("no room after the idle games went")

# Thousands of games played to their end, four at a time: their games and
# sessions go a grace period after the end, so the memory stays flat.
GAMES = 4000
errors = []


def play(first, count):
    try:
        for n in range(first, first + count):
            a, b = 100000 + 2 * n, 100001 + 2 * n
            made = post({"type": "create_game", "game_type": "take_away", "pile": 1,
                         "users": [{"user": "a%d" % n, "session_id": a}, {"user": "b%d" % n, "session_id": b}]})
            if made["type"] != "game_created":
                errors.append(made)
                return
            post({"type": "start_game"}, a)
            won = post({"type": "take", "count": 1}, a)
            if won["state"]["winner"] != 0:
                errors.append(won)
                return
    except Exception as e:  # noqa: BLE001 - any failure of a player fails the run
        errors.append(repr(e))


def play_all(first, count):
    players = [threading.Thread(target=play, args=(first + i * count // 4, count // 4)) for i in range(4)]
    for p in players:
        p.start()
    for p in players:
        p.join()
    if errors:
        fail("a player: %s" % errors[:3])


# Each count is taken once the games are gone and their sessions are no
# longer told why: past the grace period and the idle time.
start = time.monotonic()
play_all(0, 1000)
time.sleep(4.5)
settled = rss_kb()
play_all(1000, GAMES - 1000)
final_seconds = time.monotonic() - start
time.sleep(2.5)
told = post({"type": "request_updates"}, 100001 + 2 * (GAMES - 1))
time.sleep(2.5)
final = rss_kb()
print("tbs lobby: %d games played to their end in %.1f s; RSS after 1000: %d kB, after %d: %d kB"
      % (GAMES, final_seconds - 4.5, settled, GAMES, final))
if final - settled > 3000:
    fail("%d more finished games took %d kB" % (GAMES - 1000, final - settled))
# The last game's players were forgotten with it, and were told why.
if told["type"] != "error" or "is closed: it is over." not in told["message"]:
    fail("a player of a dropped game got %s" % told)
if lobby() != []:
    fail("finished games are still listed: %s" % lobby()[:3])
print("tbs lobby: finished games and their sessions are dropped")
