#!/usr/bin/env bash
# Runs scripts/check-layers on the tree (silent, 0), on a scratch tree that breaks each rule once
# (exactly those lines, 1), on a copy of the tree with one upward include planted (exactly that
# line, 1), on that copy with QString::fromStdString planted in core/ and outside it (the outside
# line alone, 1) and on a document without the table (1).
set -euo pipefail
repo=$(cd "$1" && pwd)
check="$repo/scripts/check-layers"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

# expect NAME STATUS EXPECTED ROOT: the check's output and status on ROOT.
expect() {
  local name=$1 status=$2 expected=$3 root=$4 out rc=0
  out=$("$check" --root "$root" 2>&1) || rc=$?
  if [ "$rc" != "$status" ] || [ "$out" != "$expected" ]; then
    printf 'FAIL %s: status %s (wanted %s), output:\n%s\nwanted:\n%s\n' "$name" "$rc" "$status" "$out" "$expected"
    failures=$((failures + 1))
  else
    echo "PASS $name"
  fi
}

expect "the tree is clean" 0 "" "$repo"

# A scratch tree: two floors, a live map area with a model and a views library.
tree="$scratch/tree"
mkdir -p "$tree/docs" "$tree/app/low" "$tree/app/side" "$tree/app/high" "$tree/app/stray" \
  "$tree/app/live_map/area"
cat > "$tree/docs/architecture.md" <<'DOC'
# Architecture
## Floors inside app/
| floor | folder | holds |
|---:|---|---|
| 1 | `low/` | the bottom |
| 1 | `side/` | beside it |
| 1 | `config.*` | the configuration |
| 2 | `high/` | above them |
| 2 | `live_map/area/` | an area |
| 3 | `main.*` | the entry |

## Another section
| 1 | `high/` | not the table: this row does not move high/ down |
DOC
printf '#pragma once\n#include "config.h"\n#include "high/high.h"\n#include <QString>\n' > "$tree/app/low/low.h"
printf '#pragma once\n#include "low/low.h"\n' > "$tree/app/side/side.h"
printf '#pragma once\n#include "side/side.h"\n#include "engine/outside.h"\n' > "$tree/app/low/twin.h"
printf '#pragma once\n' > "$tree/app/config.h"
printf '#include "config.h"\n' > "$tree/app/config.cpp"
printf '#pragma once\n#include "low/low.h"\n' > "$tree/app/high/high.h"
printf '#include "high.h"\n#include "live_map/area/model.h"\n#include "high.moc"\n' > "$tree/app/high/high.cpp"
printf '#include "high/high.h"\n#include "live_map/area/view.h"\n' > "$tree/app/main.cpp"
printf '#pragma once\n#include "low/low.h"\n' > "$tree/app/stray/stray.h"
printf '#pragma once\n' > "$tree/app/live_map/area/model.h"
printf '#include "model.h"\n#include "live_map/area/view.h"\n' > "$tree/app/live_map/area/model.cpp"
printf '#pragma once\n#include "model.h"\n' > "$tree/app/live_map/area/view.h"
cat > "$tree/app/live_map/area/CMakeLists.txt" <<'CMAKE'
vantorel_area_library(NAME vn_area
  SOURCES model.h model.cpp # view.h is not the model's
  LIBS vn_low)
vantorel_area_library(NAME vn_area_views URI Vantorel.Area
  SOURCES view.h
  QML_FILES Area.qml)
CMAKE
expect "each broken rule once" 1 "app/live_map/area/model.cpp:2: live_map/area -> live_map/area (views header)
app/low/low.h:3: low -> high
app/stray/stray.h:2: stray -> low (not in the floor table)
app/low/twin.h:2: low -> side (a circle on floor 1)
app/side/side.h:2: side -> low (a circle on floor 1)" "$tree"

# The tree itself with one upward include planted in the bottom floor.
planted="$scratch/planted"
mkdir -p "$planted/docs"
cp "$repo/docs/architecture.md" "$planted/docs/"
cp -r "$repo/app" "$planted/app"
printf '#pragma once\n\n#include "live_map/client/live_map_api.h"\n' > "$planted/app/core/planted.h"
expect "a planted upward include" 1 "app/core/planted.h:3: core -> live_map/client" "$planted"

# The converter that drops a leading U+FEFF: core/ may hold it, no other folder.
rm "$planted/app/core/planted.h"
convert='QString planted(const std::string& s) { return QString::fromStdString(s); }'
printf '#include <QString>\n\n%s\n' "$convert" > "$planted/app/core/planted.cpp"
printf '#include <QString>\n\n%s\n' "$convert" > "$planted/app/webview/planted.cpp"
expect "fromStdString planted outside core/" 1 \
  "app/webview/planted.cpp:3: QString::fromStdString outside core/ (jsonQString keeps a leading U+FEFF)" "$planted"

# A document without the table checks nothing and says so.
printf '# Architecture\n' > "$tree/docs/architecture.md"
expect "no table" 1 'docs/architecture.md: no floor table under "## Floors inside app/"' "$tree"

[ "$failures" = 0 ]
