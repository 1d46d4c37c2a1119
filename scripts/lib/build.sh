# Installs what the build and the tests need, then configures and builds the
# project. Sourced by scripts/test and scripts/demo; defines functions only.
#
#   source scripts/lib/build.sh
#   tekro_install_packages
#   tekro_build "$repo_root"     # the executable ends up at $repo_root/build/tekro

TEKRO_PACKAGES=(
  cmake g++ ninja-build pkg-config
  libpq-dev libtomlplusplus-dev libfmt-dev libxxhash-dev libmimalloc-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  postgresql-15
)

# Installs the missing packages with apt-get. A machine that has them all
# makes no apt-get call at all, so the usual run stays offline and quick.
# Takes the packages as arguments; none means TEKRO_PACKAGES.
tekro_install_packages() {
  local missing=() package status packages=("$@")
  ((${#packages[@]})) || packages=("${TEKRO_PACKAGES[@]}")
  for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null || true)
    [[ $status == ii* ]] || missing+=("$package")
  done
  ((${#missing[@]} == 0)) && return 0

  if ((EUID != 0)); then
    echo "Missing packages: ${missing[*]}" >&2
    echo "Install them as root: apt-get install ${missing[*]}" >&2
    return 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# Configures (once) and builds into $1/build with every core: every target,
# or only the targets named after the root. `--build-dir DIR` as the second
# argument builds into DIR instead; TEKRO_CMAKE_ARGS, when set, is passed to
# the configuration (the sanitizer build of scripts/test --sanitize).
#
#   tekro_build "$root"                              # program, tests, benchmarks
#   tekro_build "$root" tekro tekro_create_internal_db
#   tekro_build "$root" --build-dir "$root/build-asan"
tekro_build() {
  local root=$1 build_dir=$1/build
  shift
  if [[ ${1:-} == --build-dir ]]; then
    build_dir=$2
    shift 2
  fi
  local configure=(cmake -S "$root" -B "$build_dir")
  # A build folder configured earlier keeps its generator; a new one uses
  # Ninja when it is there.
  if [[ ! -f $build_dir/CMakeCache.txt ]] && command -v ninja >/dev/null; then
    configure+=(-G Ninja)
  fi
  # shellcheck disable=SC2206
  [[ -z ${TEKRO_CMAKE_ARGS:-} ]] || configure+=(${TEKRO_CMAKE_ARGS})
  "${configure[@]}"
  local targets=()
  (($# == 0)) || targets=(--target "$@")
  cmake --build "$build_dir" -j "$(nproc)" "${targets[@]}"
}
