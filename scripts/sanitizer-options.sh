# Sourced by the sanitizer scripts: UndefinedBehaviorSanitizer stops at the first report, with a symbolised stack.
UBSAN_STOP="print_stacktrace=1:halt_on_error=1"
