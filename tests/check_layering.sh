#!/usr/bin/env bash
# The include layering: engine/ never includes shell/, selection/, services/ or toys/;
# a toy never includes another toy; platform libraries stay in their engine modules.
set -u
root="${1:-$(dirname "$0")/..}"
cd "$root" || exit 2
fail=0
report() { echo "layering: $1"; fail=1; }

while IFS= read -r hit; do report "engine includes an upper layer: $hit"; done \
  < <(grep -rnE '#include +"(shell|selection|services|toys)/' engine --include='*.h' --include='*.cpp' 2>/dev/null)

for toy in toys/*/; do
  name="$(basename "$toy")"
  while IFS= read -r hit; do
    other="$(sed -E 's|.*#include +"toys/([^/]+)/.*|\1|' <<<"$hit")"
    [ "$other" != "$name" ] && report "toy $name includes toy $other: $hit"
  done < <(grep -rnE '#include +"toys/' "$toy" --include='*.h' --include='*.cpp' 2>/dev/null)
done

check_platform() {  # header, allowed folders...
  local header="$1"; shift
  local allowed="$*"
  while IFS= read -r hit; do
    local ok=0
    for a in $allowed; do [[ "$hit" == "$a"* ]] && ok=1; done
    [ $ok -eq 0 ] && report "$header used outside $allowed: $hit"
  done < <(grep -rnE "#include +<$header" engine shell selection services toys app --include='*.h' --include='*.cpp' 2>/dev/null)
}
check_platform 'SDL' engine/render engine/input engine/audio engine/device bench
check_platform 'btBulletDynamicsCommon|Bullet|bt[A-Z]' engine/physics
check_platform 'sqlite3' engine/storage
check_platform 'GLES3|GLES2|EGL' engine/render

[ $fail -eq 0 ] && echo "layering: ok"
exit $fail
