# Sourced by the packaging scripts: the time every packaged file carries,
# SOURCE_DATE_EPOCH, by default the time of the last commit of the sources.
# Usage: sources=<source folder>; . source-date.sh
# (a sourced file gets no arguments of its own in every shell).
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$sources" log -1 --format=%ct) || {
    echo "SOURCE_DATE_EPOCH is not set and $sources is no git checkout" >&2; exit 1; }
fi
export SOURCE_DATE_EPOCH
