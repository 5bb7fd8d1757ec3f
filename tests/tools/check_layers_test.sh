#!/usr/bin/env bash
# tests/tools/check_layers_test.sh: tools/check-layers on small trees of its own. A subfolder is part
# of its parent's layer: includes down or sideways pass, an include that reaches up fails, from a
# subfolder or into one. Usage: check_layers_test.sh PATH_TO_CHECK_LAYERS
set -uo pipefail
checker=${1:?usage: check_layers_test.sh PATH_TO_CHECK_LAYERS}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# put TREE FILE INCLUDE...: FILE in TREE including each header.
put() {
  local tree=$1 file=$2 header
  shift 2
  mkdir -p "$tree/$(dirname "$file")"
  : >"$tree/$file"
  for header in "$@"; do echo "#include \"$header\"" >>"$tree/$file"; done
}

# A small tree whose every include goes down or sideways.
base() {
  local tree=$1
  rm -rf "$tree"
  mkdir -p "$tree/tools"
  cp "$checker" "$tree/tools/check-layers"
  put "$tree" core/rvalue.h
  put "$tree" library/base64.h core/rvalue.h
  put "$tree" library/ds/ds_map.h core/rvalue.h library/base64.h library/buffers/buffer.h
  put "$tree" library/buffers/buffer.h library/ds/ds_map.h
  put "$tree" library/ds/ds_map.cpp library/ds/ds_map.h
  put "$tree" world/instance.h library/ds/ds_map.h
  put "$tree" vm/vm_exec.h world/instance.h library/buffers/buffer.h
  put "$tree" room/layers/layers.h vm/vm_exec.h room/room.h
  put "$tree" room/room.h room/layers/layers.h
  put "$tree" tests/vm/vm_fixture.h vm/vm_exec.h room/layers/layers.h
  git -C "$tree" init -q
}

# expect NAME STATUS PATTERN: check-layers on the current tree ends with STATUS, prints PATTERN.
expect() {
  local name=$1 want=$2 pattern=$3 out got
  git -C "$work/tree" add -A
  out=$("$work/tree/tools/check-layers" 2>&1)
  got=$?
  if [ "$got" -ne "$want" ] || ! grep -q -- "$pattern" <<<"$out"; then
    echo "FAIL $name: status $got (wanted $want), output:"
    echo "$out"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

base "$work/tree"
expect "down and sideways, subfolders included" 0 ""

cases=(
  "library/ds/ds_bad.cpp|world/instance.h|library/ds/ds_bad.cpp:1: library includes world/instance.h from the higher layer world"
  "core/bad.cpp|library/ds/ds_map.h|core/bad.cpp:1: core includes library/ds/ds_map.h from the higher layer library"
  "world/bad.cpp|vm/vm_exec.h|world/bad.cpp:1: world includes vm/vm_exec.h from the higher layer vm"
  "vm/debug/vm_bad.cpp|room/layers/layers.h|vm/debug/vm_bad.cpp:1: vm includes room/layers/layers.h from the higher layer room"
  "stray/stray.cpp|core/rvalue.h|stray/stray.cpp: stray is in no layer"
)
for row in "${cases[@]}"; do
  IFS='|' read -r file header message <<<"$row"
  base "$work/tree"
  put "$work/tree" "$file" "$header"
  expect "$file includes $header" 1 "$message"
done

[ "$failures" -eq 0 ] || { echo "$failures check-layers cases failed"; exit 1; }
