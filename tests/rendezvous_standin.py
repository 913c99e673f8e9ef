#!/usr/bin/env python3
"""A stand-in for the lock-step rendezvous server, on a loopback address only.

TCP: each copy that connects gets a 4-byte id (little-endian, from 1001),
then sends "greetings!" and "READY/<level>/<nslots>/<addr> <udp port>".
UDP: the opening "." and the keep-alives "Z"+id show each copy's public
address. Once NPLAYERS copies are ready and known over UDP, each is sent
"START n\\n" with one line per slot, in the order they connected: "SLOT"
for itself, "host port" for the others. "hello\\0" datagrams (the hole-punch
test) are answered with "host port\\0" of every other hello sender.
Usage: rendezvous_standin.py TCP_PORT UDP_PORT NPLAYERS [silent] [ADDRESS]
("silent": hand out ids and never send START). Ends after 120 s.
"""
import select
import socket
import struct
import sys
import time

TCP_PORT, UDP_PORT, NPLAYERS = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
# Then "silent" (seats the players and says nothing more) and the address
# to listen on, 127.0.0.1 unless given.
ARGS = sys.argv[4:]
SILENT = "silent" in ARGS
HOST = next((a for a in ARGS if a != "silent"), "127.0.0.1")

listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind((HOST, TCP_PORT))
listener.listen(8)
udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
udp.bind((HOST, UDP_PORT))
print("RENDEZVOUS LISTENING", flush=True)

clients = []  # in connection order: {sock, id, text, ready, public}
hellos = []
started = False
end = time.monotonic() + 120
while time.monotonic() < end:
    socks = [listener, udp] + [c["sock"] for c in clients if c["sock"]]
    readable, _, _ = select.select(socks, [], [], 0.1)
    for s in readable:
        if s is listener:
            sock, _ = listener.accept()
            client = {"sock": sock, "id": 1001 + len(clients), "text": b"", "ready": False, "public": None}
            sock.sendall(struct.pack("<I", client["id"]))
            clients.append(client)
            print("ID %d" % client["id"], flush=True)
        elif s is udp:
            data, addr = udp.recvfrom(4096)
            if data.startswith(b"hello"):
                hellos.append(addr)
                for other in hellos[:-1]:
                    udp.sendto(b"%s %d\0" % (addr[0].encode(), addr[1]), other)
                    udp.sendto(b"%s %d\0" % (other[0].encode(), other[1]), addr)
            elif data[:1] == b"Z" and len(data) == 5:
                ident = struct.unpack("<I", data[1:5])[0]
                for c in clients:
                    if c["id"] == ident:
                        c["public"] = addr
        else:
            client = next(c for c in clients if c["sock"] is s)
            chunk = s.recv(4096)
            if not chunk:
                s.close()
                client["sock"] = None
                continue
            client["text"] += chunk
            if b"READY/" in client["text"] and not client["ready"]:
                client["ready"] = True
                print("READY %d: %s" % (client["id"], client["text"].decode(errors="replace")), flush=True)
    if started or SILENT or len(clients) < NPLAYERS:
        continue
    if all(c["ready"] and c["public"] for c in clients[:NPLAYERS]):
        for i, c in enumerate(clients[:NPLAYERS]):
            lines = []
            for j, other in enumerate(clients[:NPLAYERS]):
                lines.append("SLOT" if i == j else "%s %d" % other["public"])
            c["sock"].sendall(("START %d\n" % NPLAYERS + "".join(line + "\n" for line in lines)).encode())
        started = True
        print("STARTED", flush=True)
