#!/usr/bin/env bash
# The layer check catches what it is there for: each include below, planted in a copy of src/,
# must make it fail with a message naming the planted file and line; the copy as it is passes.
# Usage: check_layers_test.sh [SOURCE_DIR] (default: the repository root).
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
check="$root/tools/check_layers.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$root/src" "$work/src"

status=0
"$check" "$work" >"$work/out" 2>&1 || {
    echo "FAIL: the unchanged sources do not pass:"
    cat "$work/out"
    status=1
}

# FILE (under src/) | the include planted on its line 3 | words the message must hold
cases=(
    "store/planted.cpp|#include <tasks/task_tree.h>|store layer includes"
    "tasks/planted.cpp|#include <gui/main/form_main.h>|tasks layer includes"
    "engine/media/planted.h|#include \"../../gui/main/form_main.h\"|engine layer includes"
    "tasks/planted.cpp|#include \"nowhere/thing.h\"|no file beside it"
    "extras/planted.cpp|#include <vector>|is not a layer"
    "engine/media/planted.cpp|#include \"engine/converter/converter.h\"|engine/media module includes"
    "model/persistence/planted.cpp|#include \"model/profiles/profile.h\"|model/persistence module includes"
    "cli/planted.cpp|#include \"gui/main/form_main.h\"|cli front end includes"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r file include words <<<"$entry"
    mkdir -p "$(dirname "$work/src/$file")"
    printf '// planted\n\n%s\n' "$include" >"$work/src/$file"
    line=3
    [ "${file%%/*}" = extras ] && line=1 # the file itself is refused
    if "$check" "$work" >"$work/out" 2>&1; then
        echo "FAIL: $file with '$include' passed"
        status=1
    elif ! grep -q "src/$file:$line: .*$words" "$work/out"; then
        echo "FAIL: $file with '$include' failed without naming src/$file:$line ($words):"
        cat "$work/out"
        status=1
    fi
    rm -f "$work/src/$file"
    rmdir "$work/src/extras" 2>/dev/null || true
done
[ $status -eq 0 ] && echo "the layer check refused each planted include"
exit $status
