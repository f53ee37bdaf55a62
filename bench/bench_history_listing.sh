#!/usr/bin/env bash
# `vconv history` on a category of ROWS finished tasks (default 100,000) made directly in SQLite
# from one real conversion's stored row (with its listed row, as the program writes them): wall
# time, CPU time and peak memory of the listing. Then the same store as a program that keeps no
# listing leaves it (an older version): the first listing catches the listing up, once.
# Usage: bench_history_listing.sh [BUILD_DIR] [ROWS]
set -euo pipefail
bench=bench_history_listing
build=${1:-build}
rows=${2:-100000}
vconv="$build/src/cli/vconv"
[ -x "$vconv" ] || { echo "$bench: $vconv not built" >&2; exit 1; }
command -v sqlite3 >/dev/null || { echo "$bench: sqlite3 missing (Debian package 'sqlite3')" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "$bench: /usr/bin/time missing (Debian package 'time')" >&2; exit 1; }

work=$(mktemp -d /tmp/vconv-bench.XXXXXX)
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data" VCONV_SLOT_POOL="vc-bench-history-$$"
ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "testsrc=size=160x120:rate=25:duration=1" \
    -c:v libx264 -preset ultrafast "$work/clip.mp4"
"$vconv" convert "$work/clip.mp4" --copy -o "$work/clip.mkv" >/dev/null 2>&1
store="$XDG_DATA_HOME/Quorvane/VideoConverterCHS/av.cfg"
# The one real row, copied with dates a second apart (newest first is then the reverse of ID).
sqlite3 "$store" <<SQL
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $rows - 1)
INSERT INTO Conversions (Converting, ConvertSettings, ConvertedDate, CategoryId, Log)
SELECT 0, c.ConvertSettings, strftime('%Y-%m-%dT%H:%M:%fZ', '2020-01-01', '+' || n.i || ' seconds'), 1, c.Log
FROM n, (SELECT * FROM Conversions LIMIT 1) AS c;
INSERT INTO HistoryList (ID, CategoryId, ConvertedDate, SourceName, SourceFileSize, TargetFile, TargetName, Profile, Duration)
SELECT c.ID, 1, c.ConvertedDate, l.SourceName, l.SourceFileSize, l.TargetFile, l.TargetName, l.Profile, l.Duration
FROM Conversions AS c, (SELECT * FROM HistoryList LIMIT 1) AS l WHERE c.ID NOT IN (SELECT ID FROM HistoryList);
SQL
count=$(sqlite3 "$store" "SELECT COUNT(*) FROM Conversions WHERE Converting = 0 AND CategoryId = 1")
bytes=$(sqlite3 "$store" "SELECT length(ConvertSettings) + length(Log) FROM Conversions LIMIT 1")

# Opening the store alone (the same command line without a listing), to tell the two apart.
/usr/bin/time -v -o "$work/open.log" "$vconv" categories >/dev/null 2>"$work/err.txt" || {
    cat "$work/err.txt" >&2
    exit 1
}
run() { # LABEL: times `vconv history` into $work/time.log and prints the figures
    /usr/bin/time -v -o "$work/time.log" "$vconv" history >"$work/out.txt" 2>"$work/err.txt" || {
        cat "$work/err.txt" >&2
        exit 1
    }
    listed=$(($(wc -l <"$work/out.txt") - 1))
    awk -F': ' -v label="$1" -v listed="$listed" '
        /Elapsed \(wall clock\)/ { n = split($2, p, ":"); w = 0; for (i = 1; i <= n; i++) w = w * 60 + p[i] }
        /User time/ { u = $2 } /System time/ { s = $2 } /Maximum resident/ { m = $2 }
        END { printf "  %s: %d listed, wall %.3f s, cpu %.3f s, peak memory %.1f MB\n", label, listed, w, u + s, m / 1024 }' \
        "$work/time.log"
}
echo "vconv history: $count rows in the category ($bytes bytes of request and log each); target: at most 1 s and 100 MB"
awk -F': ' '
    /Elapsed \(wall clock\)/ { n = split($2, p, ":"); w = 0; for (i = 1; i <= n; i++) w = w * 60 + p[i] }
    /User time/ { u = $2 } /System time/ { s = $2 } /Maximum resident/ { m = $2 }
    END { printf "  opening the store alone (vconv categories): wall %.3f s, cpu %.3f s, peak memory %.1f MB\n", w, u + s, m / 1024 }' \
    "$work/open.log"
run "listing"
run "listing again"
cp "$work/out.txt" "$work/listed.txt"
sqlite3 "$store" "DELETE FROM HistoryList"
run "first listing of a store written without the listing (catches it up)"
cmp -s "$work/out.txt" "$work/listed.txt" || { echo "$bench: the caught-up listing differs" >&2; exit 1; }
run "listing after that"

# The desktop program over the same size of history: its test over a store made the same way prints
# how long the first page takes to show, the longest stall while scrolling to the end and the
# resident memory.
scale="$build/tests/test_gui_scale"
if [ -x "$scale" ]; then
    echo "desktop program, history list of 100,000 rows (targets: first page within 300 ms, no GUI stall over 50 ms, under 200 MB):"
    QT_QPA_PLATFORM=offscreen "$scale" 2>&1 | sed -n 's/^\[ measured \] /  /p'
else
    echo "desktop program: $scale not built (cmake --build $build --target test_gui_scale)"
fi
