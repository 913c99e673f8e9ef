#!/usr/bin/env python3
"""Plays the turn-based server on loopback as its clients do.

Two players and an observer play take-away to its end, one quits and the
other is told; the lobby, the error replies, heartbeats and the end of the
games follow; then 500 requests wait at once while new ones are answered,
and the server's idle CPU is measured. Usage: tbs_play.py PORT PID.
"""
import http.client
import json
import os
import socket
import sys
import threading
import time

PORT = int(sys.argv[1])
PID = int(sys.argv[2])
figures = []


def fail(text):
    print("FAIL: " + text)
    sys.exit(1)


def post(doc, session=None, timeout=15):
    conn = http.client.HTTPConnection("127.0.0.1", PORT, timeout=timeout)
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


class Poll(threading.Thread):
    """A request that may wait on the server."""

    def __init__(self, doc, session=None):
        super().__init__(daemon=True)
        self.doc, self.session, self.reply = doc, session, None
        self.start()

    def run(self):
        self.started = time.monotonic()
        self.reply = post(self.doc, self.session)
        self.took = time.monotonic() - self.started

    def result(self, within):
        self.join(within)
        if self.is_alive():
            fail("no reply to %s within %.1f s" % (self.doc, within))
        return self.reply


def wait_for(session, predicate, within):
    """Polls for a session until a reply satisfies the predicate."""
    deadline = time.monotonic() + within
    while time.monotonic() < deadline:
        reply = Poll({"type": "request_updates"}, session).result(deadline - time.monotonic() + 0.5)
        if predicate(reply):
            return reply
    fail("session %d never got the reply it waited for" % session)


def parked(session):
    """A request of the session that waits, once its queue is drained."""
    for _ in range(20):
        poll = Poll({"type": "request_updates"}, session)
        poll.join(0.3)
        if poll.is_alive():
            return poll
    fail("session %d never waited" % session)


def expect(reply, kind):
    if reply.get("type") != kind:
        fail("expected %s, got %s" % (kind, reply))
    return reply


def quit_game(session):
    """Quits; texts queued before the "bye" come first."""
    if post({"type": "quit"}, session).get("type") != "bye":
        wait_for(session, lambda r: r.get("type") == "bye", 3)


ALICE, BOB, CAROL = 101, 102, 103

# The lobby waits for a change: a new game.
lobby = expect(post({"type": "get_status", "last_seen": -1}), "lobby")
if lobby["games"]:
    fail("a fresh server lists games: %s" % lobby)
waiter = Poll({"type": "get_status", "last_seen": lobby["status_id"]})
time.sleep(0.3)
if not waiter.is_alive():
    fail("get_status with the current status_id did not wait")
created = expect(post({"type": "create_game", "game_type": "take_away", "pile": 7,
                       "users": [{"user": "alice", "session_id": ALICE},
                                 {"user": "bob", "session_id": BOB}]}), "game_created")
game_id = created["game_id"]
changed = expect(waiter.result(1.0), "lobby")
if changed["status_id"] != lobby["status_id"] + 1 or changed["games"] != [
        {"type": "game_info", "id": game_id, "started": 0}]:
    fail("the lobby after creating: %s" % changed)

# Observers and the fixed error replies.
expect(post({"type": "observe_game", "game_id": game_id, "user": "carol", "session_id": CAROL}),
       "observing_game")
expect(post({"type": "observe_game", "game_id": game_id, "user": "carl", "session_id": CAROL}),
       "reuse_session_id")
expect(post({"type": "observe_game", "game_id": game_id + 1, "user": "x", "session_id": 104}),
       "unknown_game")
expect(post({"type": "request_updates"}, 99), "invalid_session")
expect(post({"type": "shout"}), "unknown_message")

# The game, move by move; the waiting player hears of each move within a
# second.
observer = Poll({"type": "request_updates"}, CAROL)
start = expect(post({"type": "start_game"}, ALICE), "game")
if start["state"]["pile"] != 7 or start["started"] != 1:
    fail("the start: %s" % start)
expect(observer.result(1.5), "game")
latencies = []
moves = [(ALICE, BOB, 3), (BOB, ALICE, 1), (ALICE, BOB, 3)]
for number, (mover, other, count) in enumerate(moves, 1):
    poll = parked(other)
    sent = time.monotonic()
    mine = expect(post({"type": "take", "count": count}, mover), "game")
    if mine["state"]["moves"] != number:
        fail("move %d was refused: %s" % (number, mine))
    theirs = expect(poll.result(1.5), "game")
    latencies.append(time.monotonic() - sent)
    if theirs["state"]["moves"] != number:
        fail("the other player got %s after move %d" % (theirs, number))
final = wait_for(CAROL, lambda r: r.get("type") == "game" and r["state"]["moves"] == 3, 3)
if final["state"]["winner"] != 0 or final["state"]["pile"] != 0:
    fail("the end of the game: %s" % final)
if max(latencies) > 1.2:
    fail("a move took %.2f s to reach the other player" % max(latencies))
figures.append("move delivery %.0f ms at most" % (1000 * max(latencies)))

# Bob quits: he is told "bye", alice a notice that parses as a document.
expect(post({"type": "quit"}, BOB), "bye")
notice = wait_for(ALICE, lambda r: r.get("type") == "message", 3)
if notice["message"] != "bob has quit":
    fail("the quit notice: %s" % notice)

# Nothing to deliver: both wait for the heartbeat, bob's without a game.
alone = Poll({"type": "request_updates"}, BOB)
playing = Poll({"type": "request_updates"}, ALICE)
expect(alone.result(11), "heartbeat")
beat = expect(playing.result(11), "heartbeat")
if [(p["nick"], p["ingame"]) for p in beat["players"]] != [("alice", 1), ("carol", 1)]:
    fail("the heartbeat's players: %s" % beat)
figures.append("heartbeat after %.1f s of waiting" % playing.took)

# The last players leave: the game leaves the lobby.
quit_game(ALICE)
quit_game(CAROL)
if expect(post({"type": "get_status", "last_seen": -1}), "lobby")["games"]:
    fail("the lobby still lists the game")

# Load: 500 observers wait at once.
HOST = 2000
load_game = expect(post({"type": "create_game", "game_type": "take_away",
                         "users": [{"user": "host", "session_id": HOST},
                                   {"user": "guest", "session_id": HOST + 1}]}), "game_created")
observers = range(3000, 3500)
for session in observers:
    expect(post({"type": "observe_game", "game_id": load_game["game_id"], "user": "o%d" % session,
                 "session_id": session}), "observing_game")
waiting = []
for session in observers:
    s = socket.create_connection(("127.0.0.1", PORT))
    body = b'{"type": "request_updates"}'
    s.sendall(b"POST /tbs HTTP/1.1\r\nHost: localhost\r\nCookie: session=%d\r\nContent-Length: %d\r\n\r\n%s"
              % (session, len(body), body))
    waiting.append(s)
time.sleep(0.5)
worst = 0
for _ in range(20):
    sent = time.monotonic()
    expect(post({"type": "get_status", "last_seen": -1}), "lobby")
    worst = max(worst, time.monotonic() - sent)
if worst > 0.1:
    fail("with 500 waiting requests a new one took %.0f ms" % (1000 * worst))
figures.append("500 waiting: a new request answered in %.1f ms at most" % (1000 * worst))

sent = time.monotonic()
expect(post({"type": "start_game"}, HOST), "game")
for s in waiting:
    s.settimeout(3)
    data = b""
    while True:
        chunk = s.recv(65536)
        if not chunk:
            break
        data += chunk
    s.close()
    if b'"type": "game"' not in data:
        fail("a waiting observer got: %r" % data[:200])
figures.append("the start reached all 500 observers in %.0f ms" % (1000 * (time.monotonic() - sent)))


def cpu_seconds():
    with open("/proc/%d/stat" % PID) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


before = cpu_seconds()
time.sleep(3)
idle = (cpu_seconds() - before) / 3
if idle > 0.05:
    fail("idle, the server used %.1f%% of a core" % (100 * idle))
figures.append("idle CPU %.2f%% of a core" % (100 * idle))
print("tbs server: ok; " + "; ".join(figures))
