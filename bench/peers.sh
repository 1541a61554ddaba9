#!/usr/bin/env bash
# Pelorin beside two painting programs from Debian that a Linux user would otherwise pick
# (mtpaint and kolourpaint, measured when they are installed: `apt-get install mtpaint
# kolourpaint`; no other painting program) and beside the bare Qt OpenGL window of
# bench/programs/, all in one run on the same X screen: start to a window ready to paint
# (median of 5); processor time and screen updates while idle on screen, processor time while
# unmapped (20 s each); input to screen (a synthetic drag's last motion to the first read of the
# screen that shows it) and undo until shown (Ctrl+Z after a stroke to the first read that no
# longer shows it), median and 95th percentile of 20; resident memory at rest and after 200
# strokes. Pelorin is measured as installed (`cmake --install` into a scratch prefix) with its
# working document; the painters with a new 2048 x 2048 image, their windows as large as the
# screen and their drawing tool chosen as a painter chooses it (mtpaint: a click on its paint
# tool, the first button of its tool bar; kolourpaint: its key P, the pen); the bare window only
# at rest. Strokes are painted on the canvas each program shows, and only once a first stroke
# has changed it and an undo taken it back; a figure that cannot be taken is said "not measured"
# with the reason, and the run goes on. Every program started is ended, whatever happens.
# Not part of the test suite; the figures go into notes.
#
# Usage: bench/peers.sh [build-dir]        (default build; needs the build made)
# PEERS_SHOTS=FOLDER keeps each program's canvas after its strokes there, to be looked at.
# Without a display it runs itself under xvfb-run on a 1920 x 1200 screen.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1200x24" "$0" "$@"
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/pelorin-peers-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
bare="$build/bench/programs/bench_bare_glwindow"

# a user account of its own for each program: folders, and Mesa's shader cache kept warm
account() {
  local dir="$scratch/$1"
  mkdir -p "$dir/home" "$dir/config" "$dir/data" "$dir/cache" "$dir/tmp"
  echo "HOME=$dir/home XDG_CONFIG_HOME=$dir/config XDG_DATA_HOME=$dir/data XDG_CACHE_HOME=$dir/cache" \
       "TMPDIR=$dir/tmp MESA_SHADER_CACHE_DIR=$scratch/mesa-cache QT_QPA_PLATFORM=xcb"
}
probe=bench/peers.py
# Runs one measurement; a probe that fails says so and the run goes on with the next.
measure() {
  local name=$1
  shift
  "$@" || echo "$name: not measured (the probe ended with status $?)"
}

echo "screen: $(xdpyinfo 2>/dev/null | awk '/dimensions/{print $2}') on $(nproc) cores; $(date -u)"

# Pelorin: the installed program prints its first frame with the working document open and quits
# (PELORIN_QUIT_AFTER_FIRST_FRAME); a warm-up start first, as on a machine where it ran before.
measure Pelorin-warmup env $(account pelorin-start) PELORIN_QUIT_AFTER_FIRST_FRAME=1 PEERS_MODE=start \
  PEERS_RUNS=1 "$probe" Pelorin-warmup "line:Pelorin: first frame" -- "$scratch/prefix/Pelorin" >/dev/null
measure Pelorin env $(account pelorin-start) PELORIN_QUIT_AFTER_FIRST_FRAME=1 PEERS_MODE=start \
  "$probe" Pelorin "line:Pelorin: first frame" -- "$scratch/prefix/Pelorin"
measure Pelorin env $(account pelorin-session) PEERS_MODE=session \
  "$probe" Pelorin window -- "$scratch/prefix/Pelorin"

# The bare GL window: its start to the first frame, and its rest.
if [ -x "$bare" ]; then
  measure bare-GL-window env $(account bare-start) PEERS_MODE=start \
    "$probe" bare-GL-window "line:first frame" -- "$bare"
  measure bare-GL-window env $(account bare-session) PEERS_MODE=idle \
    "$probe" bare-GL-window window -- "$bare" --stay
else
  echo "bare-GL-window: $bare not built, not measured"
fi

# The painters, only when they are installed on this machine (never by this script).
image="$scratch/new-2048.png"
python3 - "$image" <<'EOF'
import struct, sys, zlib
side = 2048
row = b"\x00" + b"\xff" * (side * 3)
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
with open(sys.argv[1], "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(row * side)) + chunk(b"IEND", b""))
EOF
# How each painter's drawing tool is chosen (peers.py, PEERS_TOOL).
declare -A tool=([mtpaint]="click:17,78" [kolourpaint]="key:p")
for peer in mtpaint kolourpaint; do
  if ! command -v "$peer" >/dev/null; then
    echo "$peer: not installed, not measured (apt-get install $peer)"
    continue
  fi
  measure "$peer" env $(account "$peer-start") PEERS_MODE=start "$probe" "$peer" window -- "$peer" "$image"
  measure "$peer" env $(account "$peer-session") PEERS_MODE=session PEERS_WINDOW=screen \
    PEERS_TOOL="${tool[$peer]}" "$probe" "$peer" window -- "$peer" "$image"
done
