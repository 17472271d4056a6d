# Sourced by scripts/test and scripts/stress: how the suite runs, in one place.

# Programs run side by side by CTest: two per core. Most of a test's time
# is spent waiting on the local servers, the simulated camera and timers
# (one per core kept the cores busy less than half of the time).
ctest_jobs=$(( 2 * $(nproc) ))
# Built with the sanitizers the tests keep the cores busier; two programs
# per core still end the pass sooner than three per two cores (412 s
# against 464 s on a 2-core machine), with the longest test, the main
# window's, at 247 s of its 600.
san_ctest_jobs=$ctest_jobs

# The labels whose tests also run built with AddressSanitizer and UBSan:
# everything that reads outside input (network, files, child programs).
san_labels='media|recording|bcp|session|inbandreg|sim|helpers|account|shell'

# Leak reports are left out: Qt, GLib and the XMPP library keep process-wide
# allocations until exit. Any other finding ends the test with an error.
# Freed memory is held back from reuse (so that a use after free is caught)
# up to 32 MB, not the default 256 MB: the window tests free picture buffers
# all the time, and recycling and copying (at every child process) a large
# quarantine took a third of their time; a use after free is still caught
# while the last 32 MB freed are held.
sanitizer_env() {
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0:quarantine_size_mb=32
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
}

# Seconds since the epoch, for the phase times the scripts print.
now() { date +%s; }
