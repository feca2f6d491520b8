#!/usr/bin/env bash
# Makes, from a clean checkout, every file a release publishes, in dist/:
#   verdane_<version>_<arch>.deb        the Debian package
#   Verdane-<version>-setup.exe         the Windows installer
#   Verdane-<version>-portable.zip      the Windows program alone
#   verdane-<version>.tar.gz            the sources of this commit (git archive)
#   SHA256SUMS                          their checksums (sha256sum -c SHA256SUMS)
#
#   scripts/release.sh [-DVERDANE_PACKAGE_MAINTAINER="Name <mail>" ...]
#
# Options given are CMake's, for the package's build: the maintainer and the
# addresses the package and the metainfo give (README, "Making a release").
# Refuses to run on a tree with changes, so that what it publishes is this
# commit and nothing else. Installs what is missing; builds the Windows Qt
# into the cache first when it is not there (scripts/build-windows-qt.sh).
set -euo pipefail
for option in "$@"; do
  case $option in
    -D?*=*) ;;
    *) echo "release.sh: $option: only -DNAME=VALUE options are taken" >&2; exit 2 ;;
  esac
done
cd "$(dirname "$0")/.."
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "release.sh: not a git checkout; a release is made from one." >&2
  exit 1
fi
if [ -n "$(git status --porcelain --untracked-files=normal)" ]; then
  echo "release.sh: the tree has changes; commit or stash them first:" >&2
  git status --short >&2
  exit 1
fi

bash scripts/install-deps.sh --tests
version=$(sed -n 's/^project(Verdane VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "release.sh: no version in CMakeLists.txt" >&2; exit 1; }
# Dates written into the files are the commit's, not the build's.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH

rm -rf dist build-release
mkdir dist
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVERDANE_WERROR=ON "$@" >/dev/null
cmake --build build-release --parallel "$(nproc)" --target Verdane verdane_packaging_files
(cd build-release && cpack -G DEB -B "$PWD/deb" >/dev/null)
cp build-release/deb/verdane_"$version"_*.deb dist/

bash scripts/build-windows.sh build-release/windows >/dev/null
cp "build-release/windows/Verdane-$version-setup.exe" \
  "build-release/windows/Verdane-$version-portable.zip" dist/

git archive --format=tar.gz --prefix="verdane-$version/" -o "dist/verdane-$version.tar.gz" HEAD

(cd dist && sha256sum -- * >SHA256SUMS)
echo "Release $version (commit $(git rev-parse --short HEAD)) in dist/:"
(cd dist && cat SHA256SUMS)
