# What the shell checkers share; each sources it:  . "$(dirname "$0")/checks.sh"
#   check DESCRIPTION CONDITION   evaluates CONDITION, prints "ok: DESCRIPTION" or "FAILED: ..."
#                                 and counts the failures
#   finish                        prints the count; its status, the checker's last, is 0 when none
#   module_flags                  the module's flags from src/flags.mk, for a checker that compiles
#                                 the source as every build of it does
failures=0
check() {
    if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}
finish() {
    echo "$failures failed"
    [ "$failures" -eq 0 ]
}
module_flags() {
    sed -n 's/^QUELT_[A-Z_]*_FLAGS = //p' "$(dirname "${BASH_SOURCE[0]}")/../src/flags.mk" | tr '\n' ' '
}
