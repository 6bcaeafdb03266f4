# The sanitizer options of every sanitized run here (the sanitizer tree and
# the fuzzer): leaks checked with our suppressions, and the first report of
# either sanitizer stops the program. Sourced, with $repo set to the
# repository's root.
export LSAN_OPTIONS="suppressions=$repo/sanitize/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
