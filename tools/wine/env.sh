# Shared Wine settings for every script that starts a Windows program.
# Source it with WINEPREFIX already set to a prefix inside the build tree.

export WINEDEBUG="${KWZ_WINEDEBUG:--all}"
# No Mono or Gecko installers (nothing here needs them, and they would ask),
# and no menu builder: it would copy shortcuts and file associations made in
# the prefix into the host's menus and desktop, outside the build tree.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
export WINEARCH=win64

if [ -x /usr/lib/wine/wine64 ]; then
  KWZ_WINE64=/usr/lib/wine/wine64
else
  KWZ_WINE64=$(command -v wine64 || command -v wine)
fi
if [ -x /usr/lib/wine/wineserver64 ]; then
  KWZ_WINESERVER=/usr/lib/wine/wineserver64
else
  KWZ_WINESERVER=$(command -v wineserver)
fi
export KWZ_WINE64 KWZ_WINESERVER

# wineboot links the user's Desktop, Documents and the like to the host's
# home folder; in a throwaway prefix they become folders of its own, so that
# nothing a program saves there (shortcuts, documents) lands outside it.
kwz_wine_unlink_user_folders() {
  local link
  for link in "$WINEPREFIX"/drive_c/users/*/*; do
    if [ -L "$link" ]; then rm -f "$link" && mkdir -p "$link"; fi
  done
}

# One wineserver for the prefix from now on, and Wine's service processes
# started before anything is timed or tested: a program that needs one of
# them would otherwise wait for it to start, seconds in a fresh prefix.
# - The service manager and the services it starts by itself.
# - The RPC service. COM needs it once an object is marshalled, and the
#   desktop process marshals one as it starts. Started on demand in a fresh
#   prefix, it has failed after ten seconds, which the program that started
#   the desktop waited through.
# - The desktop process. The first window of a session starts it, the hidden
#   window of a single-threaded COM apartment included, and that program
#   waits for it to settle. GetDesktopWindow, called through rundll32, makes
#   that wait here instead.
# Stop the server with "$KWZ_WINESERVER" -k when done.
kwz_wine_services_ready() {
  "$KWZ_WINESERVER" -p
  "$KWZ_WINE64" cmd.exe /c exit </dev/null >/dev/null 2>&1
  "$KWZ_WINE64" net.exe start RpcSs </dev/null >/dev/null 2>&1 || true  # 1 when already running
  "$KWZ_WINE64" rundll32.exe user32.dll,GetDesktopWindow </dev/null >/dev/null 2>&1 || true
}

# Creates the prefix once (wineboot -i), safely when several callers race.
kwz_wine_prefix_ready() {
  if [ -f "$WINEPREFIX/system.reg" ]; then return 0; fi
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      "$KWZ_WINE64" wineboot -i >/dev/null 2>&1 </dev/null
      "$KWZ_WINESERVER" -w
      kwz_wine_unlink_user_folders
    fi
  ) 9>"$WINEPREFIX.lock"
  [ -f "$WINEPREFIX/system.reg" ] || { echo "wine: could not create prefix $WINEPREFIX" >&2; return 1; }
}
