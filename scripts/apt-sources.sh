# Sourced by the builds from Debian's source packages (OpenCV for Linux, Qt
# and OpenCV for Windows): the sources come from the archives this machine
# already installs its binary packages from.
#
#   deb_src_entries LIST PARTS
#     prints a deb822 file of "Types: deb-src" entries for every enabled "deb"
#     entry of the one-line file LIST (/etc/apt/sources.list) and of the
#     folder PARTS (its *.list and *.sources files): the same URIs, suites,
#     components, keyring and other options. Entries that already have their
#     source twin, and the file this writes (kelmtor-deb-src.sources), are
#     left out. Prints nothing when nothing is missing.
#
#   add_deb_src_entries
#     writes those entries into apt's own source folder when there are any,
#     and updates apt's lists; needs root (sudo otherwise).
#
#   candidate_source_version PACKAGE
#     prints the version of the source package that the binary PACKAGE apt
#     would install was built from (a binary-only rebuild's "+bN" is not in
#     it); nothing when apt's lists do not know PACKAGE.
#
#   ensure_source_index PACKAGE [VERSION]
#     makes apt's source index offer PACKAGE (at VERSION): adds the entries
#     above when some are missing, or else refreshes apt's lists.
#
#   source_package NAME VERSION DIR
#     unpacks Debian's source package NAME at VERSION into DIR (downloaded
#     next to it, with a log of apt's and dpkg-source's messages), unless DIR
#     is there; apt checks the download against the signed source index,
#     which ensure_source_index makes offer the version.
#
#   as_root COMMAND...
#     runs COMMAND as root (with sudo when not root).
#
#   apt_get ARGUMENTS...
#     apt-get as root; while another package manager holds apt's or dpkg's
#     lock (a desktop's automatic updates at boot), it waits for it, saying so
#     once, for up to KELMTOR_APT_LOCK_WAIT seconds (300), then gives up with
#     apt's message.

DEB_SRC_FILE_NAME=kelmtor-deb-src.sources

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

apt_get() {
  local limit=${KELMTOR_APT_LOCK_WAIT:-300} waited=0 said= status errors
  errors=$(mktemp)
  while :; do
    as_root env DEBIAN_FRONTEND=noninteractive apt-get "$@" 2>"$errors" && { rm -f "$errors"; return 0; }
    status=$?
    if [ "$waited" -lt "$limit" ] &&
      grep -qE "Could not get lock|Unable to lock|Unable to acquire the dpkg frontend lock" "$errors"; then
      if [ -z "$said" ]; then
        echo "apt: another package manager is at work ($(grep -m1 -E "Could not get lock|Unable to" "$errors" | sed 's/^E: //')); waiting for it, up to $(( (limit + 59) / 60 )) min" >&2
        said=1
      fi
      sleep 2
      waited=$((waited + 2))
      continue
    fi
    cat "$errors" >&2
    rm -f "$errors"
    return "$status"
  done
}

deb_src_entries() {  # deb_src_entries LIST PARTS
  local list=$1 parts=${2%/} files=() f
  [ -f "$list" ] && files+=("$list")
  for f in "$parts"/*.list "$parts"/*.sources; do
    [ -f "$f" ] && [ "${f##*/}" != "$DEB_SRC_FILE_NAME" ] && files+=("$f")
  done
  [ ${#files[@]} -eq 0 ] && return 0
  awk '
    function trim(s) { sub(/^[ \t]+/, "", s); sub(/[ \t]+$/, "", s); return s }
    function lower(s) { return tolower(s) }
    # One entry: types, URIs, suites and components as space-separated
    # lists, and the remaining option lines, ready for a deb822 stanza.
    function keep(types, uris, suites, components, options,    t, u, s, nt, nu, ns, i, j, k) {
      nt = split(types, t, " "); nu = split(uris, u, " "); ns = split(suites, s, " ")
      for (i = 1; i <= nt; i++) {
        if (t[i] == "deb-src")
          for (j = 1; j <= nu; j++) for (k = 1; k <= ns; k++) has_src[u[j] " " s[k]] = 1
      }
      for (i = 1; i <= nt; i++) if (t[i] == "deb") {
        ++n
        e_uris[n] = uris; e_suites[n] = suites; e_components[n] = components; e_options[n] = options
      }
    }
    # deb822 options of a one-line entry ("[ signed-by=/k.gpg trusted=yes ]");
    # the binary-index options (arch, lang, target) do not apply to sources.
    function option_lines(text,    o, no, i, name, value, field, w, nw, k, out) {
      text = trim(text); out = ""
      no = split(text, o, /[ \t]+/)
      for (i = 1; i <= no; i++) {
        if (o[i] == "" || index(o[i], "=") == 0) continue
        name = substr(o[i], 1, index(o[i], "=") - 1); value = substr(o[i], index(o[i], "=") + 1)
        sub(/[+-]$/, "", name)
        if (name == "arch" || name == "lang" || name == "target") continue
        nw = split(name, w, "-"); field = ""
        for (k = 1; k <= nw; k++) field = field (k > 1 ? "-" : "") toupper(substr(w[k], 1, 1)) substr(w[k], 2)
        if (name == "signed-by") field = "Signed-By"
        if (name == "pdiffs") field = "PDiffs"
        if (name == "inrelease-path") field = "InRelease-Path"
        out = out field ": " value "\n"
      }
      return out
    }
    function one_line(line,    options, f, nf, i, type, rest) {
      sub(/#.*/, "", line); line = trim(line)
      if (line == "") return
      options = ""
      if (match(line, /\[[^]]*\]/)) {
        options = substr(line, RSTART + 1, RLENGTH - 2)
        line = substr(line, 1, RSTART - 1) " " substr(line, RSTART + RLENGTH)
      }
      nf = split(line, f, /[ \t]+/)
      if (nf < 3) return
      rest = ""
      for (i = 4; i <= nf; i++) rest = rest (rest == "" ? "" : " ") f[i]
      keep(f[1], f[2], f[3], rest, option_lines(options))
    }
    function end_stanza(    i, name, enabled, types, uris, suites, components, options) {
      if (nfields == 0) return
      enabled = "yes"; types = uris = suites = components = options = ""
      for (i = 1; i <= nfields; i++) {
        name = lower(fname[i])
        if (name == "types") types = trim(fvalue[i])
        else if (name == "uris") uris = trim(fvalue[i])
        else if (name == "suites") suites = trim(fvalue[i])
        else if (name == "components") components = trim(fvalue[i])
        else if (name == "enabled") enabled = lower(trim(fvalue[i]))
        else options = options fname[i] ":" fvalue[i] "\n"
      }
      gsub(/[ \t\n]+/, " ", types); gsub(/[ \t\n]+/, " ", uris)
      gsub(/[ \t\n]+/, " ", suites); gsub(/[ \t\n]+/, " ", components)
      if (enabled != "no") keep(types, uris, suites, components, options)
      nfields = 0
    }
    FNR == 1 { end_stanza(); deb822 = FILENAME ~ /\.sources$/ }
    !deb822 { one_line($0); next }
    /^#/ { next }
    /^[ \t]*$/ { end_stanza(); next }
    /^[ \t]/ { if (nfields > 0) fvalue[nfields] = fvalue[nfields] "\n" $0; next }
    {
      i = index($0, ":")
      if (i == 0) next
      ++nfields; fname[nfields] = substr($0, 1, i - 1); fvalue[nfields] = substr($0, i + 1)
    }
    END {
      end_stanza()
      written = 0
      for (e = 1; e <= n; e++) {
        nu = split(e_uris[e], u, " "); ns = split(e_suites[e], s, " ")
        missing = 0
        for (j = 1; j <= nu; j++) for (k = 1; k <= ns; k++) if (!((u[j] " " s[k]) in has_src)) missing = 1
        if (!missing) continue
        if (!written++) print "# The source packages of the archives this machine installs from (written by scripts/apt-sources.sh)."
        print ""
        print "Types: deb-src"
        print "URIs: " e_uris[e]
        print "Suites: " e_suites[e]
        if (e_components[e] != "") print "Components: " e_components[e]
        printf "%s", e_options[e]
      }
    }
  ' "${files[@]}"
}

add_deb_src_entries() {
  local sourcelist sourceparts entries
  eval "$(apt-config shell sourcelist Dir::Etc::sourcelist/f sourceparts Dir::Etc::sourceparts/d)"
  entries=$(deb_src_entries "$sourcelist" "$sourceparts")
  if [ -z "$entries" ]; then
    echo "apt: no binary package source without its source twin in $sourcelist or $sourceparts" >&2
    return 1
  fi
  printf '%s\n' "$entries" | as_root tee "${sourceparts%/}/$DEB_SRC_FILE_NAME" >/dev/null
  echo "apt: added the source entries of the machine's archives as ${sourceparts%/}/$DEB_SRC_FILE_NAME"
  apt_get update -qq
}

candidate_source_version() {  # candidate_source_version PACKAGE
  # apt-cache fails for a package its lists do not know (or empty lists): that
  # is an empty answer, not a failure of the caller under `set -e -o pipefail`.
  { LC_ALL=C apt-cache show --no-all-versions "$1" 2>/dev/null || true; } | awk '
    /^Version:/ && version == "" { version = $2 }
    /^Source:/ && source == "" { source = $0 }
    END {
      if (match(source, /\([^)]*\)/)) print substr(source, RSTART + 1, RLENGTH - 2)
      else if (version != "") print version
    }'
}

ensure_source_index() {  # ensure_source_index PACKAGE [VERSION]
  local wanted=$1${2:+=$2}
  offered() { LC_ALL=C apt-get source --print-uris -qq "$wanted" >/dev/null 2>&1; }
  offered && return 0
  add_deb_src_entries 2>/dev/null || apt_get update -qq
  offered ||
    { echo "apt: the machine's archives offer no source package $wanted" >&2; return 1; }
}

source_package() {  # source_package NAME VERSION DIR
  [ -d "$3" ] && return 0
  local downloads
  downloads=$(dirname "$3")
  mkdir -p "$downloads"
  ensure_source_index "$1" "$2" || return 1
  # apt has checked the files against the signed index; dpkg-source's own
  # warnings (no maintainer's key here to check the .dsc's signature with)
  # go to the log with apt's.
  local log=$downloads/$1-source.log
  (cd "$downloads" && apt-get source --download-only -qq "$1=$2" &&
    dpkg-source -x "$1_${2#*:}.dsc" "$3") >"$log" 2>&1 ||
    { tail -n 20 "$log" >&2; return 1; }
}
