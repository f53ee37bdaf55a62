#!/usr/bin/env bash
# Fails when a source file includes a header of a higher layer, when one front end includes the
# other's, when a module includes a module of its own layer that it does not build on, or when a
# file or an include lies in a folder of src/ that is no layer. Usage:
# check_layers.sh [SOURCE_DIR] (default: the repository root).
#
# The layers, lowest first: platform, engine, model, store, tasks, and the two front ends gui and
# cli side by side on top. Every include is read — "quoted", <angled> and relative ones — and
# resolved to a file the way the compiler finds it (beside the including file, then under src/);
# an angled include whose first folder is not one of src/ is a system header and is left alone.
# A layer split into modules (a vc_add_module line per subfolder in src/<layer>/CMakeLists.txt)
# is checked against that graph: a module may include its own files and those of the modules its
# DEPS name, directly or through them.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
root=$(cd "$root" && pwd)
src="$root/src"

# The helpers set variables rather than print, so that no include costs a process.
rank() { # -> R
    case $1 in
    platform) R=0 ;; engine) R=1 ;; model) R=2 ;; store) R=3 ;; tasks) R=4 ;;
    gui | cli) R=5 ;; *) R=-1 ;;
    esac
}

# The module graph: deps["layer/module"] = "layer/other layer/another ...", from the
# vc_add_module and target_link_libraries lines of every layer's CMakeLists.txt.
declare -A deps=()
declare -A is_module=()
for lists in "$src"/*/CMakeLists.txt; do
    layer=$(basename "$(dirname "$lists")")
    while read -r module rest; do
        is_module["$layer/$module"]=1
        for word in $rest; do
            case $word in
            vc_"$layer"_*) deps["$layer/$module"]+=" $layer/${word#vc_"$layer"_}" ;;
            esac
        done
    done < <(sed -nE "s/^[[:space:]]*vc_add_module\($layer[[:space:]]+([a-z_0-9]+)(.*)\)[[:space:]]*$/\1 \2/p" "$lists")
    while read -r module rest; do
        for word in $rest; do
            case $word in
            vc_"$layer"_*) deps["$layer/$module"]+=" $layer/${word#vc_"$layer"_}" ;;
            esac
        done
    done < <(sed -nE "s/^[[:space:]]*target_link_libraries\(vc_${layer}_([a-z_0-9]+)(.*)\)[[:space:]]*$/\1 \2/p" "$lists")
done

# Whether module $1 may include module $2 (the same, or reached through the DEPS).
reaches() {
    local from=$1 to=$2 seen=" " queue=("$1") m d
    while [ ${#queue[@]} -gt 0 ]; do
        m=${queue[0]}
        queue=("${queue[@]:1}")
        [ "$m" = "$to" ] && return 0
        case $seen in *" $m "*) continue ;; esac
        seen+="$m "
        for d in ${deps[$m]:-}; do queue+=("$d"); done
    done
    return 1
}

# The layer and module of a path under src/ (-> P_LAYER, P_MODULE; the module is empty when the
# layer has no module there).
place() {
    local rel=${1#"$src"/}
    P_LAYER=${rel%%/*}
    P_MODULE=""
    local rest=${rel#*/}
    if [ "$rest" != "$rel" ] && [ "${rest#*/}" != "$rest" ]; then
        local candidate=${rest%%/*}
        [ -n "${is_module[$P_LAYER/$candidate]:-}" ] && P_MODULE=$candidate
    fi
    return 0
}

# Folds "a/b/../c" and "./" out of a path (-> N).
normal() {
    local IFS=/ part out=()
    for part in $1; do
        case $part in
        "" | .) ;;
        ..) [ ${#out[@]} -gt 0 ] && unset 'out[${#out[@]}-1]' ;;
        *) out+=("$part") ;;
        esac
    done
    N="/${out[*]}"
}

bad=0
fail() {
    echo "$1"
    bad=1
}
mapfile -t files < <(find "$src" -mindepth 2 \( -name '*.cpp' -o -name '*.h' \) | sort)
for file in "${files[@]}"; do
    place "$file"
    rank "$P_LAYER"
    [ "$R" -lt 0 ] && fail "${file#"$root"/}:1: src/$P_LAYER is not a layer (platform, engine, model, store, tasks, gui, cli)"
done
# Every include of every file, read by one grep: FILE:LINE:KIND:TARGET.
while IFS=: read -r file line kind target; do
    rel_file=${file#"$root"/}
    place "$file"
    layer=$P_LAYER module=$P_MODULE
    rank "$layer"
    own=$R
    [ "$own" -lt 0 ] && continue
    dir=${file%/*}
    resolved=""
    if [ "$kind" = '"' ]; then
        if [ -e "$dir/$target" ]; then
            normal "$dir/$target"
            resolved=$N
        elif [ -e "$src/$target" ]; then
            normal "$src/$target"
            resolved=$N
        else
            fail "$rel_file:$line: includes \"$target\", which is no file beside it or under src/"
            continue
        fi
    else
        first=${target%%/*}
        [ "$first" = "$target" ] && continue # <vector>, <QString>
        [ -d "$src/$first" ] || continue      # <libavutil/frame.h>, <gtest/gtest.h>
        normal "$src/$target"
        resolved=$N
    fi
    case $resolved in
    "$src"/*) ;;
    *)
        fail "$rel_file:$line: includes \"$target\", which lies outside src/"
        continue
        ;;
    esac
    place "$resolved"
    used=$P_LAYER used_module=$P_MODULE
    rank "$used"
    theirs=$R
    if [ "$theirs" -lt 0 ]; then
        fail "$rel_file:$line: includes \"$target\" from src/$used, which is not a layer"
    elif [ "$theirs" -gt "$own" ]; then
        fail "$rel_file:$line: the $layer layer includes \"$target\" of the $used layer above it"
    elif [ "$theirs" -eq 5 ] && [ "$used" != "$layer" ]; then
        fail "$rel_file:$line: the $layer front end includes \"$target\" of the $used front end beside it"
    elif [ "$used" = "$layer" ] && [ -n "$module" ] && [ -n "$used_module" ] &&
        ! reaches "$layer/$module" "$layer/$used_module"; then
        fail "$rel_file:$line: the $layer/$module module includes \"$target\" of $layer/$used_module, which it does not build on (src/$layer/CMakeLists.txt)"
    fi
done < <(grep -n -H -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' "${files[@]}" |
    sed -nE 's/^([^:]+):([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1:\2:":\3/p; s/^([^:]+):([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*<([^>]+)>.*/\1:\2:<:\3/p')
exit $bad
