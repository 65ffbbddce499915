#!/bin/sh
# Signs Windows programs in place with Authenticode (SHA-256, osslsigncode),
# when the release is given a key, in one of two ways:
#   a key on a hardware token or in an HSM, through PKCS#11:
#     HALORA_SIGN_PKCS11_MODULE  the token's PKCS#11 module (a .so file)
#     HALORA_SIGN_PKCS11_KEY     the key, as a pkcs11: URI (RFC 7512)
#     HALORA_SIGN_CERTS          the certificate and the chain above it, PEM
#     HALORA_SIGN_PASSWORD       the token's PIN (unset: the token asks)
#   a key in a file (tests, self-signed use):
#     HALORA_SIGN_PKCS12         a PKCS#12 file of the certificate and its key
#     HALORA_SIGN_PASSWORD       its password (may be empty)
# HALORA_SIGN_TIMESTAMP_URL, an RFC 3161 time-stamping address, adds the
# server's time-stamp to each signature, which keeps it valid after the
# certificate expires. Without a key it leaves the files as they are.
# The signature carries the time of the sources (SOURCE_DATE_EPOCH) as its
# signing time, so without a time-stamp the same certificate and key sign
# the same bytes the same way; a time-stamp differs on every run.
# Usage: sign.sh <file>...   signs each file
#        sign.sh --check     says in one line how files will be signed, or
#                            fails if the key is given wrongly
set -eu

fail() { echo "sign.sh: $*" >&2; exit 1; }

check() {
  if [ -n "${HALORA_SIGN_PKCS11_KEY:-}" ]; then
    [ -z "${HALORA_SIGN_PKCS12:-}" ] || fail "give one key: HALORA_SIGN_PKCS11_KEY or HALORA_SIGN_PKCS12"
    [ -r "${HALORA_SIGN_PKCS11_MODULE:-}" ] || fail "HALORA_SIGN_PKCS11_MODULE: cannot read the token's module '${HALORA_SIGN_PKCS11_MODULE:-}'"
    [ -r "${HALORA_SIGN_CERTS:-}" ] || fail "HALORA_SIGN_CERTS: cannot read the certificate '${HALORA_SIGN_CERTS:-}'"
    way="signed with $HALORA_SIGN_PKCS11_KEY"
  elif [ -n "${HALORA_SIGN_PKCS12:-}" ]; then
    [ -r "$HALORA_SIGN_PKCS12" ] || fail "HALORA_SIGN_PKCS12: cannot read $HALORA_SIGN_PKCS12"
    way="signed with $HALORA_SIGN_PKCS12"
  else
    echo "unsigned: set HALORA_SIGN_PKCS11_KEY (a key on a token) or HALORA_SIGN_PKCS12 (a key in a file) to sign Halora.exe and its installer"
    return
  fi
  if [ -n "${HALORA_SIGN_TIMESTAMP_URL:-}" ]; then
    way="$way, time-stamped by $HALORA_SIGN_TIMESTAMP_URL"
  else
    way="$way, without a time-stamp"
  fi
  echo "$way"
}

if [ "${1:-}" = --check ]; then
  check
  exit 0
fi
case $(check) in unsigned*) exit 0 ;; esac
: "${SOURCE_DATE_EPOCH:?SOURCE_DATE_EPOCH is not set}"

for file; do
  set -- -h sha256 -n Halora -time "$SOURCE_DATE_EPOCH"
  [ -z "${HALORA_SIGN_TIMESTAMP_URL:-}" ] || set -- "$@" -ts "$HALORA_SIGN_TIMESTAMP_URL"
  if [ -n "${HALORA_SIGN_PKCS11_KEY:-}" ]; then
    set -- "$@" -pkcs11module "$HALORA_SIGN_PKCS11_MODULE" -certs "$HALORA_SIGN_CERTS" -key "$HALORA_SIGN_PKCS11_KEY"
    [ -z "${HALORA_SIGN_PASSWORD+set}" ] || set -- "$@" -readpass -
  else
    set -- "$@" -pkcs12 "$HALORA_SIGN_PKCS12" -readpass -
  fi
  signed="$file.signed"
  rm -f "$signed"
  if ! printf '%s' "${HALORA_SIGN_PASSWORD:-}" |
         osslsigncode sign "$@" -in "$file" -out "$signed" >"$signed.log" 2>&1; then
    cat "$signed.log" >&2
    rm -f "$signed" "$signed.log"
    fail "could not sign $file"
  fi
  rm -f "$signed.log"
  mv "$signed" "$file"
done
