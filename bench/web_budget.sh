#!/usr/bin/env bash
# The browser build's budgets, printed (nothing is asserted):
#   - the site's files, raw and gzip -9, and their sum (goal: 6 MB gzip in all);
#   - from opening the page to the first frame of the home base in headless Chromium served from
#     127.0.0.1, the best of 3 fresh browsers (goal: 2 s);
#   - the page's ?bench=600 figures next to the desktop window's --bench-frames 600 under xvfb-run
#     on the same machine, run in turn three times each (other work moves the figures), and the
#     ratio of the middle medians (goal: the web's at most twice).
# Builds what is missing first (scripts/web, scripts/build release).
#   bench/web_budget.sh [FRAMES [RUNS]]      (default 600 and 3)
set -euo pipefail
cd "$(dirname "$0")/.."
frames=${1:-600}
runs=${2:-3}
site=build/web/site
python=/usr/bin/python3

scripts/web >/dev/null
scripts/build release >/dev/null

echo "Stockade in a browser, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores" \
    "(load average $(cut -d' ' -f1-3 /proc/loadavg)), $(chromium --version 2>/dev/null | head -1)"
echo
echo "site ($site), per file:"
total_raw=0
total_gzip=0
while IFS= read -r -d '' file; do
    raw=$(stat -c %s "$file")
    packed=$(gzip -9 -c "$file" | wc -c)
    total_raw=$((total_raw + raw))
    total_gzip=$((total_gzip + packed))
    printf '  %-28s %10d bytes raw %10d gzip -9\n' "${file#$site/}" "$raw" "$packed"
done < <(find "$site" -type f -print0 | sort -z)
mb() { awk -v b="$1" 'BEGIN { printf "%.2f MB", b / 1048576 }'; }
printf '  %-28s %10d bytes raw %10d gzip -9  (%s raw, %s gzip; goal 6 MB gzip)\n' "all" \
    "$total_raw" "$total_gzip" "$(mb "$total_raw")" "$(mb "$total_gzip")"

echo
echo "opening the page to the home base (headless Chromium, swiftshader, 1280x720, from 127.0.0.1):"
$python bench/web_page_figures.py start-up --site "$site" --runs 3

echo
echo "frame figures, the home base at rest, $runs runs each, web and desktop in turn:"
web=$(mktemp)
desktop=$(mktemp)
data=$(mktemp -d)
trap 'rm -rf "$web" "$desktop" "$data" "$web".* "$desktop".*' EXIT
export XDG_CONFIG_HOME=$data/config  # the window's defaults, not the settings of whoever runs this
median() { sed -n 's/^frames [0-9]*  median \([0-9.]*\) ms.*/\1/p' "$1" | head -1; }
for run in $(seq 1 "$runs"); do
    $python bench/web_page_figures.py bench --site "$site" --frames "$frames" >"$web.$run"
    rm -rf "$data"/*
    LP_NUM_THREADS=2 xvfb-run -a -s "-screen 0 1280x720x24" build/release/stockade --seed 1 --data-dir "$data" \
        --bench-frames "$frames" 2>/dev/null | grep -v '^info:' >"$desktop.$run"
    echo "  run $run: median web $(median "$web.$run") ms, desktop $(median "$desktop.$run") ms"
done
# The figures in full of the middle run of each (by its median): one run can be far off either way.
middle() {
    local runs
    runs=$(for f in "$1".*; do echo "$(median "$f") $f"; done | sort -n)
    echo "$runs" | sed -n "$(( ($(echo "$runs" | wc -l) + 1) / 2 ))p" | cut -d' ' -f2
}
sed 's/^/  web      /' "$(middle "$web")"
sed 's/^/  desktop  /' "$(middle "$desktop")"
w=$(median "$(middle "$web")")
d=$(median "$(middle "$desktop")")
if [ -n "$w" ] && [ -n "$d" ]; then
    awk -v w="$w" -v d="$d" -v n="$runs" 'BEGIN { printf "  the middle medians of %d: web %.3f ms, desktop %.3f ms: %.2fx (goal: at most 2x)\n", n, w, d, w / d }'
else
    echo "  (no median to compare: web '${w}', desktop '${d}')"
fi
