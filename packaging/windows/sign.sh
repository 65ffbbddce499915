#!/bin/sh
# Signs a Windows program in place with Authenticode, when the release is
# given a certificate: HALORA_SIGN_PKCS12 names a PKCS#12 file holding the
# certificate and its key, HALORA_SIGN_PASSWORD its password (may be empty).
# Without HALORA_SIGN_PKCS12 it leaves the file as it is.
# The signature carries the time of the sources (SOURCE_DATE_EPOCH) as its
# signing time and no time-stamp, so the same certificate and key sign the
# same bytes the same way.
# Usage: sign.sh <file.exe>
set -eu
file=$1
[ -n "${HALORA_SIGN_PKCS12:-}" ] || exit 0
: "${SOURCE_DATE_EPOCH:?SOURCE_DATE_EPOCH is not set}"
signed="$file.signed"
rm -f "$signed"
printf '%s' "${HALORA_SIGN_PASSWORD:-}" |
  osslsigncode sign -pkcs12 "$HALORA_SIGN_PKCS12" -readpass - -h sha256 \
    -n Halora -time "$SOURCE_DATE_EPOCH" \
    -in "$file" -out "$signed" >/dev/null
mv "$signed" "$file"
