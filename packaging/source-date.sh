# Sourced by the packaging scripts: the time every packaged file carries,
# SOURCE_DATE_EPOCH, by default the time of the last commit of the sources.
# Usage: . source-date.sh <source folder>
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$1" log -1 --format=%ct) || {
    echo "SOURCE_DATE_EPOCH is not set and $1 is no git checkout" >&2; exit 1; }
fi
export SOURCE_DATE_EPOCH
