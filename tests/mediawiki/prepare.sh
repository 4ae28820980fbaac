#!/usr/bin/env bash
# Prepares a MediaWiki (Debian's mediawiki package) from the committed
# wikitext, with MediaWiki's own maintenance scripts: install.php on SQLite,
# importTextFiles.php for every page, runJobs.php for the category links,
# and the localisation cache. The prepared wiki is kept in CACHE, in a
# folder named after the content (the pages, these files and the package's
# version), so that later runs find it ready. Prints that folder.
#   tests/mediawiki/prepare.sh CACHE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cache=$1
mw=/usr/share/mediawiki
if [ ! -f "$mw/maintenance/install.php" ] || ! ls /usr/sbin/php-fpm* >/dev/null 2>&1; then
  echo "prepare.sh: the MediaWiki test needs Debian's mediawiki, php-fpm, php-sqlite3," \
    "php-apcu and python3-pygments (scripts/test.sh installs them)" >&2
  exit 1
fi

key=$(cd "$here" && {
  dpkg-query -W -f='${Version}\n' mediawiki
  find pages prepare.sh small-page.wiki.in LocalSettings.tail.php -type f -print0 | sort -z |
    xargs -0 sha256sum
} | sha256sum | cut -c1-16)
ready=$cache/$key
if [ -f "$ready/ready" ]; then
  echo "$ready"
  exit 0
fi

mkdir -p "$cache"
# On a disk, SQLite's syncs take most of the time: the wiki is prepared in
# memory when it can be, then copied.
scratch=$cache
[ -d /dev/shm ] && [ -w /dev/shm ] && scratch=/dev/shm
work=$(mktemp -d "$scratch/kelvara-mediawiki.XXXXXX")
incoming=""
trap 'rm -rf "$work" $incoming' EXIT
log=$work/prepare.log
# One step of the preparation, its output kept in the log and shown when it
# fails.
step() {
  "$@" >>"$log" 2>&1 || {
    echo "prepare.sh: $(basename "$2") failed; its output:" >&2
    cat "$log" >&2
    exit 1
  }
}

echo "Preparing the MediaWiki test wiki in $ready (once per content).." >&2
step php "$mw/maintenance/install.php" --dbtype sqlite --dbpath "$work/data" --dbname kelvara \
  --confpath "$work" --server http://www.kelvara.com --scriptpath /wiki --skins Vector \
  --pass kelvara-test-admin "Kelvara Wiki" Admin
# The copies of the prepared wiki find their database beside their settings.
sed -i "s|^\\\$wgSQLiteDataDir = .*|\\\$wgSQLiteDataDir = __DIR__ . '/data';|" "$work/LocalSettings.php"
grep -q "^\\\$wgSQLiteDataDir = __DIR__" "$work/LocalSettings.php"
cat "$here/LocalSettings.tail.php" >>"$work/LocalSettings.php"
mkdir -p "$work/cache" "$work/images"

# The hand-written pages, then the Vehicles category's small pages: more
# than 200, so that its listing runs over two pages.
pages=$work/pages
cp -r "$here/pages" "$pages"
for n in $(seq -w 1 210); do
  sed "s/@N@/$n/g" "$here/small-page.wiki.in" >"$pages/VehicleWheel$n.wiki"
done
settings=(--conf "$work/LocalSettings.php")
step php "$mw/maintenance/importTextFiles.php" "${settings[@]}" --overwrite \
  --summary "Test content" "$pages"/*.wiki
step php "$mw/maintenance/runJobs.php" "${settings[@]}"
step php "$mw/maintenance/rebuildLocalisationCache.php" "${settings[@]}" --lang en
rm -rf "$pages"

touch "$work/ready"
incoming=$(mktemp -d "$cache/incoming.XXXXXX")
cp -a "$work/." "$incoming"
# Another preparation of the same content may have finished meanwhile.
mv -T "$incoming" "$ready" 2>/dev/null || [ -f "$ready/ready" ]
# Wikis prepared from earlier content are of no more use.
find "$cache" -mindepth 1 -maxdepth 1 -type d -regextype posix-extended \
  -regex '.*/[0-9a-f]{16}' ! -path "$ready" -exec rm -rf {} +
echo "$ready"
