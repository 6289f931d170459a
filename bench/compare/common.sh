# Sourced by the compare scripts: the release JobRunner, the run count, a
# scratch folder removed at exit, and packages installed when missing.
set -euo pipefail
compare_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(cd "$compare_dir/../.." && pwd)
jobrunner=${JOBRUNNER:-$source_dir/build/release/bin/JobRunner}
runs=${RUNS:-3}
[ -x "$jobrunner" ] || { echo "no release JobRunner at $jobrunner (cmake --preset release, build JobRunner)" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export TMPDIR=$scratch XDG_RUNTIME_DIR=$scratch
# A private registry naming a free progress port: the runs never report to
# whatever listens on the fixed one (another program's progress window).
progress_port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
printf '[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\Progress]\nPort = %s\n' "$progress_port" > "$scratch/registry.ini"
export DRAVO_REGISTRY=$scratch/registry.ini

# need PACKAGE...: installs those not installed yet (apt-get, as root).
need() {
  local missing=()
  for package in "$@"; do
    dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] || apt-get install -y "${missing[@]}" >/dev/null
}

# The default template with lossy pictures passed through.
pass_through_template() {
  sed 's/^NoReCompressLossyImage=.*/NoReCompressLossyImage=TRUE/' \
    "$source_dir/settings/data/ParamTPL/QUIR.tpdx" > "$scratch/PassThrough.tpdx"
  echo "$scratch/PassThrough.tpdx"
}

compare() {
  /usr/bin/python3 "$compare_dir/compare.py" --runs "$runs" "$@"
}
