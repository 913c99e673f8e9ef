#!/usr/bin/env bash
# Runs a command under a private Xvfb, as every test that opens a window does:
# no display is assumed. -noreset keeps the server from resetting while SDL
# closes its probe connection.
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
exec xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$@"
