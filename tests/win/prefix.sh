# Sourced by tests/win/run-layer (and usable by hand): the Wine prefix and display of one test run.
#   bh_wine_up    makes a fresh prefix from the template (made once), starts Xvfb and a compositor
#   bh_wine_down  stops only what bh_wine_up started and removes the prefix
# A template is kept per Wine version and template set-up under $BH_WINE_CACHE (default
# ~/.cache/brenthollow).

export WINEDEBUG=${WINEDEBUG:--all}
# English unless a test sets its own LANG for a child.
export LANG=${BH_WINE_LANG:-en_US.UTF-8}
# No Mono or Gecko install prompts: the tests need neither.
export WINEDLLOVERRIDES="mscoree,mshtml="

# Wine takes a process's UI language from its Unix locale, which must exist on the machine: the
# default one above and each locale the language test starts a probe in (that test checks that
# every language of the program has one).
bh_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
BH_LOCALES="en_US $(grep -o '"[a-z]*_[A-Z]*\.UTF-8"' "$bh_dir/base/messages_test.cpp" | tr -d '"' | sed 's/\.UTF-8$//' | tr '\n' ' ')"
bh_locales() {
  local have; have=$(locale -a 2>/dev/null | tr 'A-Z' 'a-z')
  local l
  for l in $BH_LOCALES; do
    local lower; lower=$(echo "$l.utf8" | tr 'A-Z' 'a-z')
    echo "$have" | grep -qx "$lower" || localedef -i "$l" -f UTF-8 "$l.UTF-8" >/dev/null 2>&1 || echo "locale $l could not be made" >&2
  done
}

bh_template_setup() { # PREFIX: settings every test prefix shares
  local p=$1
  # Fonts the program asks for, mapped to ones that exist here.
  WINEPREFIX=$p wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' /v 'Segoe UI' /d 'Liberation Sans' /f >/dev/null
  WINEPREFIX=$p wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' /v 'Arial' /d 'Liberation Sans' /f >/dev/null
  # Without a window manager, hiding or destroying a window otherwise waits 2 s.
  WINEPREFIX=$p wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null
  # TEMP where Windows has it.
  WINEPREFIX=$p wine reg add 'HKCU\Environment' /v TEMP /d '%USERPROFILE%\AppData\Local\Temp' /t REG_EXPAND_SZ /f >/dev/null
  WINEPREFIX=$p wine reg add 'HKCU\Environment' /v TMP /d '%USERPROFILE%\AppData\Local\Temp' /t REG_EXPAND_SZ /f >/dev/null
  # A process that crashes prints its registers and stack to its stderr (the test's log) and
  # ends, instead of waiting, silent, behind a crash dialog that nobody closes.
  WINEPREFIX=$p wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null
  WINEPREFIX=$p wineserver -w
  # The profile's shell folders link to the Unix home; make them private folders.
  local u
  for u in "$p"/drive_c/users/*/; do
    local d
    for d in Desktop Documents Downloads Music Pictures Videos; do
      if [ -L "$u$d" ]; then rm -f "$u$d"; mkdir -p "$u$d"; fi
    done
    mkdir -p "${u}AppData/Local/Temp"
  done
}

bh_template() {
  local cache=${BH_WINE_CACHE:-$HOME/.cache/brenthollow}
  local ver; ver=$(wine --version | tr -c 'A-Za-z0-9.\n' '_')
  # Named by the set-up too, so a changed set-up makes a new template.
  local setup; setup=$(declare -f bh_template_setup | sha1sum | cut -c1-12)
  local t=$cache/wine-template-$ver-$setup
  if [ ! -f "$t/.ready" ]; then
    rm -rf "$t"; mkdir -p "$t"
    WINEPREFIX=$t wineboot -i >/dev/null 2>&1
    WINEPREFIX=$t wineserver -w
    bh_template_setup "$t"
    touch "$t/.ready"
  fi
  echo "$t"
}

bh_wine_up() {
  bh_locales
  local t; t=$(bh_template)
  BH_PREFIX=$(mktemp -d /tmp/bh-wine-XXXXXX)
  cp -a "$t/." "$BH_PREFIX/"
  rm -f "$BH_PREFIX/.ready"
  export WINEPREFIX=$BH_PREFIX
  # A network share for redirected profiles: Wine serves \\bhfiles\<share> from the folder that
  # dosdevices/unc/bhfiles links to, each subfolder being one share.
  mkdir -p "$BH_PREFIX/unc-bhfiles/profiles" "$BH_PREFIX/dosdevices/unc"
  ln -sfn "$BH_PREFIX/unc-bhfiles" "$BH_PREFIX/dosdevices/unc/bhfiles"
  export BH_UNC_SHARE='\\bhfiles\profiles'
  local fdfile; fdfile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$fdfile" >/dev/null 2>&1 &
  BH_XVFB_PID=$!
  local i
  for i in $(seq 1 100); do [ -s "$fdfile" ] && break; sleep 0.05; done
  export DISPLAY=:$(head -n1 "$fdfile")
  rm -f "$fdfile"
  # Per-pixel alpha of layered windows is blended only under a compositor.
  BH_XCOMP_PID=""
  if command -v xcompmgr >/dev/null; then xcompmgr >/dev/null 2>&1 & BH_XCOMP_PID=$!; fi
}

bh_wine_down() {
  [ -n "${BH_PREFIX:-}" ] && WINEPREFIX=$BH_PREFIX wineserver -k 2>/dev/null
  [ -n "${BH_XCOMP_PID:-}" ] && kill "$BH_XCOMP_PID" 2>/dev/null
  [ -n "${BH_XVFB_PID:-}" ] && kill "$BH_XVFB_PID" 2>/dev/null
  [ -n "${BH_PREFIX:-}" ] && [ -z "${BH_KEEP_PREFIX:-}" ] && rm -rf "$BH_PREFIX"
  wait 2>/dev/null
  return 0
}
