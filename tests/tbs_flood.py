#!/usr/bin/env python3
"""One client flooding the turn-based server's lobby, and another player
beside it, on loopback.

Usage: tbs_flood.py PORT AB. The server runs with its default bounds and
--unjoined-timeout 2. ab sends 10,000 create_game requests from 127.0.0.1
while a player at 127.0.0.2 is served (a table of requests, during the flood
and after it); the flooder holds at most 20 open games, which go once
nobody joined them.
"""
import http.client
import json
import socket
import subprocess
import sys
import time

PORT = int(sys.argv[1])
AB = sys.argv[2]
failures = []


def post(doc, source="127.0.0.1", session=None):
    conn = http.client.HTTPConnection("127.0.0.1", PORT, timeout=15, source_address=(source, 0))
    headers = {"Content-Type": "application/json"}
    if session is not None:
        headers["Cookie"] = "session=%d" % session
    start = time.monotonic()
    conn.request("POST", "/tbs", json.dumps(doc), headers)
    reply = conn.getresponse()
    body = reply.read().decode()
    conn.close()
    return time.monotonic() - start, json.loads(body) if reply.status == 200 else {"status": reply.status}


def game(session):
    return {"type": "create_game", "game_type": "take_away", "users": [{"user": "p%d" % session,
                                                                          "session_id": session}]}


# what | from | session (+100 after the flood) | request (None: a game of
# that session) | the reply's "type" | text in its "message"
REQUESTS = [
    ("the player's create_game", "127.0.0.2", 7001, None, "game_created", None),
    ("the player's start_game", "127.0.0.2", 7001, {"type": "start_game"}, "game", None),
    ("the lobby for the player", "127.0.0.2", None, {"type": "get_status", "last_seen": -1}, "lobby", None),
    ("the flooder's create_game", "127.0.0.1", 7002, None, "create_game_failed",
     "Your address has 20 open games, the most one client may"),
]

with open("flood.json", "w") as f:
    json.dump({"type": "create_game", "game_type": "take_away", "users": []}, f)
flood = subprocess.Popen([AB, "-q", "-l", "-s", "10", "-n", "10000", "-c", "20", "-p", "flood.json", "-T",
                          "application/json", "http://127.0.0.1:%d/tbs" % PORT],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
time.sleep(0.3)
answers = []
for when in ("during the flood", "after the flood"):
    if when == "after the flood":
        output = flood.communicate(timeout=120)[0].decode()
        if "Complete requests:      10000" not in output or "Failed requests:        0" not in output:
            failures.append("ab: " + output[-600:])
    elif flood.poll() is not None:
        failures.append("the flood ended before the player's requests")
    for what, source, session, doc, kind, text in REQUESTS:
        if session is not None and when == "after the flood":
            session += 100
        seconds, reply = post(doc or game(session), source, session if doc else None)
        answers.append("%s %s: %s in %.0f ms" % (what, when, reply.get("type"), 1000 * seconds))
        if reply.get("type") != kind or (text and text not in reply.get("message", "")):
            failures.append("%s %s: %s" % (what, when, reply))
games = post({"type": "get_status", "last_seen": -1})[1]["games"]
if len(games) != 20 + 2:
    failures.append("%d games listed after the flood (20 of the flooder, 2 of the player)" % len(games))
# Nobody joins the flooder's games: they go, and it may make one again.
time.sleep(3.5)
games = post({"type": "get_status", "last_seen": -1})[1]["games"]
if len(games) != 2:
    failures.append("%d games listed after the unjoined time" % len(games))
if post(game(7500))[1].get("type") != "game_created":
    failures.append("the flooder could not make a game after its games went")
for a in answers:
    print("tbs flood: " + a)
for f in failures:
    print("FAIL: " + f)
sys.exit(1 if failures else 0)
