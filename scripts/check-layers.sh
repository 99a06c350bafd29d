#!/usr/bin/env bash
# Fails when a folder includes a header of a layer it must not see: the computing side (the picture check in
# analysis/ included), the command line and its packaging tools use no Qt, and the window and the command line
# reach the hiding codec, the cipher and the picture tools through KManage.
set -euo pipefail
cd "$(dirname "$0")/.."

# Folder: the project folders and headers it may include (its own are always allowed). The passphrase's
# holder, the sealing settings, the strength rule and the round-trip check with its explanation are plain
# values that the window and the command line share with the cipher.
declare -A allowed=(
    [platform]=""
    [cipher]="platform"
    [picturetools]="platform"
    [engine]="platform cipher picturetools"
    [analysis]="platform engine"
    [cli]="platform engine/UKManage.h analysis cipher/SecretBytes.h cipher/SealSettings.h cipher/PassphraseStrength.h cipher/RoundTripCheck.h"
    [packaging]="platform cli"
    [resources]=""
    [dialogs]="platform analysis resources cipher/SecretBytes.h cipher/SealSettings.h cipher/PassphraseStrength.h"
    [mainwindow]="platform engine/UKManage.h analysis dialogs resources cipher/SecretBytes.h cipher/SealSettings.h cipher/PassphraseStrength.h cipher/RoundTripCheck.h"
)
computing="platform engine cipher picturetools analysis cli packaging"
failed=0

report() {
    echo "check-layers: $1" >&2
    failed=1
}

for folder in "${!allowed[@]}"; do
    while IFS=: read -r file line text; do
        included=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/' <<<"$text")
        [[ $included == */* ]] || continue
        [[ ${included%%/*} == "$folder" ]] && continue
        ok=0
        for permitted in ${allowed[$folder]}; do
            if [[ $included == "$permitted" || $included == "$permitted"/* ]]; then
                ok=1
            fi
        done
        ((ok)) || report "$file:$line includes \"$included\", which $folder/ must not use"
    done < <(grep -nHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$folder"/*.cpp "$folder"/*.h || true)
done

for folder in $computing; do
    while IFS= read -r hit; do
        report "$hit: Qt has no place in $folder/"
    done < <(grep -nHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(Q|q[a-z0-9_]*\.h>)' "$folder"/*.cpp "$folder"/*.h || true)
done

exit "$failed"
