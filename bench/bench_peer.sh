#!/usr/bin/env bash
# The quality profiles against a peer converter's matching presets, on the same 1080p clip:
#   h264  "H.264 MP4 - Quality, up to 1080p (*.mp4)"      | HandBrakeCLI "Fast 1080p30"
#   h265  "H.265/HEVC MP4 - Quality, up to 1080p (*.mp4)" | HandBrakeCLI "H.265 MKV 1080p30"
# vconv runs the profile as users do (`vconv convert --profile`, no thread option); its quality (CRF) is
# found by a short search so that its SSIM against the source lands within 0.002 of the peer's, and
# the chosen value is printed. Prints output size and wall time of both and the ratios (medians of
# BENCH_RUNS, default 1). Targets: size <= 1.00x and time <= 1.00x of the peer's.
# The clip: 1080p30 with three kinds of content one after the other (a zooming fractal, a
# cellular automaton, a rotating test card under moving noise) and a sound track.
# HandBrakeCLI comes from the Debian package handbrake-cli, installed here when missing and
# BENCH_INSTALL is not 0. BENCH_CASES picks cases (default "h264 h265").
set -euo pipefail
build=${1:-build}
bench=bench_peer
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=common.sh
source "$here/common.sh"
runs=${BENCH_RUNS:-1}
cases=${BENCH_CASES:-"h264 h265"}
seconds=${BENCH_SECONDS:-3} # of each kind of content

export XDG_DATA_HOME="$work/xdg"
export VCONV_SLOT_POOL="vc-bench-peer-$$" VCONV_SLOTS=2
mkdir -p "$XDG_DATA_HOME"
"$vconv" config set ShowAlert=false ShutdownWhenDone=false >/dev/null

if ! command -v HandBrakeCLI >/dev/null; then
    if [ "${BENCH_INSTALL:-1}" = 0 ]; then
        echo "$bench: HandBrakeCLI missing (Debian package handbrake-cli)" >&2
        exit 1
    fi
    echo "Installing handbrake-cli for the comparison ..."
    sudo=""
    [ "$(id -u)" = 0 ] || sudo=sudo
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq handbrake-cli >/dev/null
fi

clip="$cache/peer_1080p_${seconds}x3.mp4"
if [ ! -s "$clip" ]; then
    echo "Generating $clip (once) ..."
    d=$seconds
    ffmpeg -nostdin -hide_banner -loglevel error -y \
        -f lavfi -i "mandelbrot=size=1920x1080:rate=30,trim=duration=$d,format=yuv420p" \
        -f lavfi -i "life=size=1920x1080:rate=30:mold=10:ratio=0.1:death_color=#C83232:life_color=#00ff00,trim=duration=$d,format=yuv420p" \
        -f lavfi -i "testsrc2=size=1920x1080:rate=30,rotate=a=t/2:c=black,noise=alls=14:allf=t+u,trim=duration=$d,format=yuv420p" \
        -f lavfi -i "anoisesrc=color=pink:amplitude=0.2:sample_rate=48000:duration=$((3 * d))" \
        -filter_complex "[0:v][1:v][2:v]concat=n=3:v=1:a=0[v]" -map "[v]" -map 3:a \
        -c:v libx264 -preset ultrafast -crf 8 -pix_fmt yuv420p -c:a aac -b:a 192k -f mp4 "$clip.part"
    mv "$clip.part" "$clip"
fi

median() { tr ' ' '\n' | grep . | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
# SSIM of a 1080p output against the clip.
ssim() {
    ffmpeg -nostdin -hide_banner -i "$1" -i "$clip" -lavfi "[0:v]format=yuv420p[a];[1:v]format=yuv420p[b];[a][b]ssim" \
        -f null - 2>&1 | sed -n 's/.*SSIM.* All:\([0-9.]*\).*/\1/p' | tail -1
}
size_of() { stat -c %s "$1"; }

# The clip is progressive: the preset's comb detection would blend about two thirds of its
# pictures (the automaton and the noise look combed to it), which our profile leaves alone; it is
# turned off, as is the automatic crop, so both outputs hold the same pictures.
peer() { # preset output
    HandBrakeCLI -i "$clip" -o "$2" -Z "$1" --crop 0:0:0:0 --no-comb-detect --no-decomb
}
ours() { # profile crf output
    "$vconv" convert "$clip" -o "$3" -q -y --profile "$1" --set "VideoOptions.ConstantRateFactor=$2"
}

# One case: the peer's run, then our CRF search from the profile's own value, then the timed turns.
compare() { # label profile default_crf peer_preset extension
    local label=$1 profile=$2 crf=$3 preset=$4 ext=$5
    local pout="$work/peer_$label.$ext" out="$work/ours_$label.mp4"
    local pw ow c m
    read -r pw c m < <(measure bash -c 'peer "$@"' _ "$preset" "$pout")
    local ps
    ps=$(ssim "$pout")
    local pws="$pw " ows=""
    # The search: keeps the highest CRF (smallest output) whose SSIM is not more than 0.002 under
    # the peer's, between a passing and a failing value; steps of 3 while far off, at most 8 encodes.
    declare -A tried
    local best="" fail="" s step next
    for _ in 1 2 3 4 5 6 7 8; do
        read -r ow c m < <(measure bash -c 'ours "$@"' _ "$profile" "$crf" "$out")
        s=$(ssim "$out")
        tried[$crf]="$s $(size_of "$out") $ow"
        echo "  $label: CRF $crf SSIM $s (peer $ps)"
        if awk "BEGIN{exit !($s >= $ps - 0.002)}"; then
            [ -z "$best" ] || [ "$crf" -gt "$best" ] && best=$crf
        else
            [ -z "$fail" ] || [ "$crf" -lt "$fail" ] && fail=$crf
        fi
        step=$(awk "BEGIN{d = $s - $ps; if (d < 0) d = -d; print (d > 0.006) ? 3 : 1}")
        if [ -n "$best" ] && [ -n "$fail" ]; then
            [ $((fail - best)) -le 1 ] && break
            next=$(((best + fail) / 2))
        elif [ -n "$best" ]; then
            next=$((best + step))
        else
            next=$((fail - step))
        fi
        [ "$next" -ge 0 ] && [ "$next" -le 51 ] || break
        crf=$next
    done
    [ -n "$best" ] || best=$fail
    read -r s _ ow <<<"${tried[$best]}"
    ows="$ow "
    [ "$crf" = "$best" ] || ours "$profile" "$best" "$out" >/dev/null 2>&1
    # Further turns at the chosen value, taking turns with the peer.
    for _ in $(seq 2 "$runs"); do
        read -r pw c m < <(measure bash -c 'peer "$@"' _ "$preset" "$pout")
        pws+="$pw "
        read -r ow c m < <(measure bash -c 'ours "$@"' _ "$profile" "$best" "$out")
        ows+="$ow "
    done
    pw=$(median <<<"$pws")
    ow=$(median <<<"$ows")
    local psz osz
    psz=$(size_of "$pout")
    osz=$(size_of "$out")
    local rs rt
    rs=$(awk "BEGIN{printf \"%.2f\", $osz/$psz}")
    rt=$(awk "BEGIN{printf \"%.2f\", $ow/$pw}")
    printf "%s: %d s 1080p30 clip (median of %d)\n" "$label" $((3 * seconds)) "$runs"
    printf "  %-44s CRF %-3s size %9d B  wall %8.3f s  SSIM %s\n" "vconv --profile \"$profile\"" "$best" "$osz" "$ow" "$s"
    printf "  %-44s         size %9d B  wall %8.3f s  SSIM %s\n" "HandBrakeCLI -Z \"$preset\"" "$psz" "$pw" "$ps"
    local ok="within target"
    awk "BEGIN{exit !($rs <= 1.00 && $rt <= 1.00 && $s >= $ps - 0.002)}" || ok="OUTSIDE TARGET"
    echo "  ratio    size ${rs}x, time ${rt}x, SSIM $(awk "BEGIN{printf \"%+.4f\", $s - $ps}") (targets <= 1.00x, <= 1.00x, >= -0.002): $ok"
}
export -f peer ours
export clip vconv

for name in $cases; do
    case $name in
    h264) compare h264 "H.264 MP4 - Quality, up to 1080p (*.mp4)" 22 "Fast 1080p30" mp4 ;;
    h265) compare h265 "H.265/HEVC MP4 - Quality, up to 1080p (*.mp4)" 26 "H.265 MKV 1080p30" mkv ;;
    esac
done
