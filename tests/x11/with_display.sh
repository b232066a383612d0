#!/usr/bin/env bash
# with_display.sh bare|openbox COMMAND [ARGS...]
# Runs COMMAND on a fresh Xvfb display of its own (xvfb-run -a picks a free
# number), alone or under the openbox window manager, and exits with its status.
set -u
mode=$1
shift
if [ -z "${ORVELA_XVFB_INSIDE:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp -noreset" \
    env ORVELA_XVFB_INSIDE=1 ORVELA_TEST_WM="$mode" "$0" "$mode" "$@"
fi
if [ "$mode" = openbox ]; then
  openbox --sm-disable >/dev/null 2>&1 &
  wm=$!
  trap 'kill $wm 2>/dev/null; wait $wm 2>/dev/null' EXIT
  for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
  done
  xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || { echo "openbox did not start" >&2; exit 1; }
fi
"$@"
