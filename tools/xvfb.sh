# Starts a private Xvfb on a free display number; source it, then call
#   kwz_xvfb_start   (exports DISPLAY and KWZ_XVFB_PID)
#   kwz_xvfb_stop    (stops that Xvfb by its PID)

kwz_xvfb_start() {
  local n
  for n in $(seq 91 199); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
      Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 </dev/null &
      KWZ_XVFB_PID=$!
      local i
      for i in $(seq 1 100); do
        if [ -e "/tmp/.X11-unix/X$n" ]; then
          export DISPLAY=":$n" KWZ_XVFB_PID
          return 0
        fi
        if ! kill -0 "$KWZ_XVFB_PID" 2>/dev/null; then break; fi
        sleep 0.05
      done
      kill "$KWZ_XVFB_PID" 2>/dev/null
    fi
  done
  echo "xvfb: no free display" >&2
  return 1
}

kwz_xvfb_stop() {
  if [ -n "${KWZ_XVFB_PID:-}" ]; then
    kill "$KWZ_XVFB_PID" 2>/dev/null
    wait "$KWZ_XVFB_PID" 2>/dev/null
    KWZ_XVFB_PID=
  fi
}
