#!/usr/bin/env bash
# Times the game in a 1280 x 720 window on two cores, scene by scene, against SDL's sprite test
# run in the same X session; then the hitch timeline of a home -> attack -> home -> attack
# session, the CPU a window at rest takes, and how fast a scripted attack plays headless.
#
#   bench/window_scenes.sh            # 600 timed frames a scene (the attack: 1,200)
#   BENCH_CORES=0,1 BENCH_FRAMES=300 BENCH_BASELINE=0 bench/window_scenes.sh
#   BENCH_AGAINST=../old/build/release/stockade bench/window_scenes.sh   # two binaries by turns
#
# The game, its X server and the sprite test all run under `taskset -c $BENCH_CORES` (default
# 2,3) with LP_NUM_THREADS=2. BENCH_BASELINE=1 (the default) also times the rest, zoom and
# attack scenes with STOCKADE_REDRAW_ALL=1, the renderer drawing every frame whole.
# BENCH_AGAINST names another build of the game (an older commit's, say): then each scene is
# played BENCH_TURNS times (default 3) by each binary in turn, this one first, and nothing else
# is timed; the machine's noise then falls on both alike.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cores=${BENCH_CORES:-2,3}
frames=${BENCH_FRAMES:-600}
attack_frames=${BENCH_ATTACK_FRAMES:-$((frames * 2))}
baseline=${BENCH_BASELINE:-1}
game=$root/build/release/stockade
against=${BENCH_AGAINST:-}
turns=${BENCH_TURNS:-3}
sprite_test=/usr/libexec/installed-tests/SDL2/testsprite2
budget=16.7

# --- Outside the session: packages, the build, then the same script again on the pinned cores,
# under one X server for every run.
if [ -z "${STOCKADE_BENCH_SESSION:-}" ]; then
    "$root/scripts/setup" bench
    (cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release -j 6 >/dev/null)
    if [ -n "$against" ]; then
        against=$(realpath "$against")
        [ -x "$against" ] || { echo "BENCH_AGAINST: no game at $against" >&2; exit 2; }
        export BENCH_AGAINST=$against
    fi
    export STOCKADE_BENCH_SESSION=1 LP_NUM_THREADS=2
    exec taskset -c "$cores" xvfb-run -a -s "-screen 0 1280x720x24" "$0" "$@"
fi

work=$(mktemp -d /tmp/stockade-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
# The defaults (vsync on, frames capped by it), not the settings of whoever runs this.
export XDG_CONFIG_HOME=$work/config
warm=60  # --bench-frames plays 60 frames that load the base before it times any

# A fresh data folder; with "army" it holds a progress.json of 1,000 sword men and 1,000 archers.
fresh() {
    local dir=$work/data-$RANDOM$RANDOM
    mkdir -p "$dir/StreamingAssets"
    if [ "${1:-}" = army ]; then
        echo '{"stock":{"gold":150,"elixir":150,"water":150,"money":150,"diamond":0},"army":{"swordMan":1000,"archer":1000},"training":[],"construction":[]}' \
            >"$dir/StreamingAssets/progress.json"
    fi
    echo "$dir"
}

# --- Input scripts (frames count from 0; points from the bottom-left of the window) ---------

# A triangle wave between LOW and HIGH over PERIOD frames, at frame F.
wave() { awk -v f="$1" -v lo="$2" -v hi="$3" -v p="$4" \
    'BEGIN { t = f % p; h = p / 2; d = t < h ? t : p - t; printf "%d", lo + (hi - lo) * d / h }'; }

# The ground in front of the base dragged left and right the whole time.
{
    echo "at $warm down 640 120"
    for ((f = warm + 1; f < warm + frames; ++f)); do echo "at $f move $(wave $((f - warm + 30)) 390 890 120) 120"; done
    echo "at $((warm + frames)) up 640 120"
} >"$work/pan.txt"

# The wheel turned in for half a second, then out, the whole time.
{
    echo "at $warm move 640 360"
    for ((f = warm + 1; f < warm + frames; ++f)); do
        if (((f / 30) % 2)); then echo "at $f wheel -0.25"; else echo "at $f wheel 0.25"; fi
    done
} >"$work/zoom.txt"

# The shop open and its list of categories dragged to the left and back (it starts at its left end).
{
    echo "at 30 press ShopButton"
    echo "at $warm down 880 320"
    for ((f = warm + 1; f < warm + frames; ++f)); do echo "at $f move $(wave $((f - warm)) 880 400 120) 320"; done
    echo "at $((warm + frames)) up 880 320"
} >"$work/shop.txt"

# Open ground around the enemy base, for the troops.
drop_points=("250 490" "900 540" "1050 270" "780 100" "480 520" "1000 420")
# Attack, then tap the ground once a frame: COUNT sword men, the archer button, COUNT archers.
attack_script() {
    local count=$1 first=$2 f i
    echo "at 30 press AttackButton"
    f=$first
    for ((i = 0; i < count; ++i, ++f)); do
        local p=${drop_points[i % ${#drop_points[@]}]}
        echo "at $f down $p"
        echo "at $f up $p"
    done
    echo "at $f press ArcherButton"
    for ((i = 0, ++f; i < count; ++i, ++f)); do
        local p=${drop_points[(i + 3) % ${#drop_points[@]}]}
        echo "at $f down $p"
        echo "at $f up $p"
    done
}
attack_script 500 $warm >"$work/attack.txt"

# Home, attack, home, attack: three seconds in each.
printf 'at 180 press AttackButton\nat 360 press HomeButton\nat 540 press AttackButton\nat 720 quit\n' \
    >"$work/session.txt"

# --- Timing ------------------------------------------------------------------------------------

# SDL's sprite test: its "frames per second" lines (one every five seconds), as a median frame time.
sprite_lines=$(timeout -s INT 16 "$sprite_test" --geometry 1280x720 500 2>&1 | grep 'frames per second' || true)
sprite_ms=$(echo "$sprite_lines" | awk '{ for (i = 1; i < NF; ++i) if ($(i + 1) == "frames") print 1000 / $i }' | sort -n |
    awk '{ v[++n] = $1 } END { if (!n) exit 1; printf "%.2f", n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2 }') ||
    { echo "the sprite test printed no frame rate" >&2; exit 1; }

echo "Stockade in a 1280x720 window on cores $cores (taskset; LP_NUM_THREADS=$LP_NUM_THREADS), $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "yardstick: testsprite2 --geometry 1280x720 500 in the same X session: $sprite_ms ms a frame (median of $(echo "$sprite_lines" | wc -l) samples)"
echo
printf '%-34s %9s %9s %9s %9s %9s\n' scene median p99 worst "over $budget" "/ sprites"

# One scene: NAME ARMY SCRIPT FRAMES [ENV...]; prints its line from --bench-frames' figures,
# played by $bin (the game built here unless said).
scene() {
    local name=$1 army=$2 script=$3 n=$4
    shift 4
    local out args=(--data-dir "$(fresh "$army")" --seed 1 --size 1280x720 --bench-frames "$n")
    [ -n "$script" ] && args+=(--script "$work/$script")
    out=$(env "$@" "${bin:-$game}" "${args[@]}" 2>/dev/null | grep '^frames ') ||
        { echo "$name: the game failed" >&2; return 1; }
    echo "$out" | awk -v name="$name" -v yard="$sprite_ms" '{
        for (i = 1; i <= NF; ++i) { if ($i == "median") m = $(i + 1); if ($i == "p99") p = $(i + 1);
                                    if ($i == "worst") w = $(i + 1); if ($i == "ms:") o = $(i + 1) }
        printf "%-34s %6.2f ms %6.2f ms %6.2f ms %9d %8.1fx\n", name, m, p, w, o, m / yard }'
}

if [ -n "$against" ]; then
    echo "by turns, $turns each: \"now\" is $game, \"other\" is $against"
    for entry in "home base at rest||" "panning (ground dragged)||pan.txt" "zooming (wheel in and out)||zoom.txt" \
        "shop open, list dragged||shop.txt" "attack, 1,000 troops dropped|army|attack.txt"; do
        IFS='|' read -r name army script <<<"$entry"
        n=$frames
        [ "$army" = army ] && n=$attack_frames
        for ((t = 1; t <= turns; ++t)); do
            bin=$game scene "$name, now" "$army" "$script" "$n"
            bin=$against scene "$name, other" "$army" "$script" "$n"
        done
    done
    exit 0
fi
scene "home base at rest" "" "" "$frames"
scene "panning (ground dragged)" "" pan.txt "$frames"
scene "zooming (wheel in and out)" "" zoom.txt "$frames"
scene "shop open, list dragged" "" shop.txt "$frames"
scene "attack, 1,000 troops dropped" army attack.txt "$attack_frames"
if [ "$baseline" = 1 ]; then
    scene "rest, STOCKADE_REDRAW_ALL=1" "" "" "$frames" STOCKADE_REDRAW_ALL=1
    scene "zooming, STOCKADE_REDRAW_ALL=1" "" zoom.txt "$frames" STOCKADE_REDRAW_ALL=1
    scene "attack, STOCKADE_REDRAW_ALL=1" army attack.txt "$attack_frames" STOCKADE_REDRAW_ALL=1
fi

# --- The hitch timeline: every frame over the budget, with its parts and what it paid for --------
log=$work/session.log
# --bench-frames turns vsync off, so that a frame's time is its work rather than a wait for the display.
"$game" --data-dir "$(fresh)" --seed 1 --size 1280x720 --script "$work/session.txt" --bench-frames 720 \
    --frame-log "$log" >/dev/null 2>&1
echo
echo "hitch timeline, home -> attack (frame 180) -> home (360) -> attack (540), --frame-log with --bench-frames:"
awk '/^frame 0 / { print "  first frame, before the window shows: " $0 } /^start-up/ { print "  " $0 " from launch to the first frame shown" }' "$log"
awk -v b="$budget" '/^frame / && $2 != 0 && $3 > b { print "  " $0; ++n } END { printf "  %d frames over %s ms after the first\n", n, b }' "$log"

# --- Idle: the CPU of a window at rest, between frames 60 and 660 ------------------------------
log=$work/idle.log
"$game" --data-dir "$(fresh)" --seed 1 --size 1280x720 --frames 661 --frame-log "$log" >/dev/null 2>&1 &
pid=$!
cpu_at() {  # utime + stime of the game, in clock ticks, once frame $1 has ended
    until grep -q "^frame $1 " "$log" 2>/dev/null; do kill -0 "$pid" 2>/dev/null || return 1; sleep 0.02; done
    awk '{ print $14 + $15 }' "/proc/$pid/stat"
}
c0=$(cpu_at 60)
t0=$(date +%s.%N)
c1=$(cpu_at 660)
t1=$(date +%s.%N)
wait "$pid" || true
echo
awk -v c0="$c0" -v c1="$c1" -v t0="$t0" -v t1="$t1" -v hz="$(getconf CLK_TCK)" 'BEGIN {
    printf "idle: the home base at rest in a window (--frames 661, vsync on), frames 60 to 660: %.0f%% of one core" \
           " (%.2f s of CPU in %.2f s; /proc/PID/stat utime+stime, sampled as the frame log reaches each frame)\n",
           100 * (c1 - c0) / hz / (t1 - t0), (c1 - c0) / hz, t1 - t0 }'

# --- Headless: a scripted 20-troop attack, from start to its result ------------------------------
attack_script 10 100 >"$work/attack20.txt"
log=$work/attack20.log
"$game" --headless --data-dir "$(fresh)" --seed 1 --script "$work/attack20.txt" --frames 36000 --frame-log "$log" >/dev/null 2>&1
result=$(awk '/attack result shown/ { print $2; exit }' "$log")
if [ -z "$result" ]; then
    echo "headless: the 20-troop attack gave no result in 10 minutes of game time" >&2
    exit 1
fi
echo "at $((result + 1)) quit" >>"$work/attack20.txt"
# Best of five, timed by the shell itself (EPOCHREALTIME: no process started to read the clock):
# from a fresh data folder (the first start, which writes the new base) and from a copy of one
# a start has written already (a later start, the same army).
saved=$(fresh)
"$game" --headless --data-dir "$saved" --seed 1 --frames 1 >/dev/null 2>&1
best_of_five() {  # best_of_five fresh|kept: the shortest wall time in seconds
    local best="" dir
    for ((run = 1; run <= 5; ++run)); do
        dir=$(fresh)
        if [ "$1" = kept ]; then rm -rf "$dir" && cp -r "$saved" "$dir" && rm -f "$dir/.lock"; fi
        local start=$EPOCHREALTIME
        "$game" --headless --data-dir "$dir" --seed 1 --script "$work/attack20.txt" --dump-state "$work/attack20-$1-$run.json" >/dev/null 2>&1
        local end=$EPOCHREALTIME
        best=$(awk -v a="$start" -v b="$end" -v best="$best" 'BEGIN { w = b - a; if (best == "" || w < best) best = w; printf "%.4f", best }')
    done
    echo "$best"
}
fresh_wall=$(best_of_five fresh)
kept_wall=$(best_of_five kept)
same="matches"
for dump in "$work"/attack20-*.json; do cmp -s "$work/attack20-fresh-1.json" "$dump" || same="DIFFERS from"; done
awk -v f="$((result + 1))" -v wf="$fresh_wall" -v wk="$kept_wall" -v same="$same" 'BEGIN {
    g = f / 60
    printf "headless: a 20-troop attack, start to result (frame %d, %.1f s of game time), best of five with start-up:" \
           " %.1f ms from a fresh data folder (%.0fx), %.1f ms from a kept one (%.0fx); its --dump-state %s the first run'"'"'s\n",
           f - 1, g, 1000 * wf, g / wf, 1000 * wk, g / wk, same }'
