// Sanitizer settings built into every program of the sanitizer build (the calculator, the tests,
// the fuzz targets), so that any run of them, under ctest or by hand, behaves the same:
// every finding aborts the process, so the test that met it fails.
extern "C" const char* __asan_default_options() {
    return "abort_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:"
           "check_initialization_order=1";
}

extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

// Whatever the program allocates stays reachable from its globals until it ends, so LeakSanitizer
// reports only real losses, with one exception: fontconfig, which the scaled panel loads through
// Xft, keeps the patterns of its font matches unreachable for the rest of the run, even after the
// fonts are closed. Those allocations, made inside fontconfig itself, are left out, and only they.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so.1\n"; }

// The suppressed leaks are not listed at exit either: a program that ends well writes nothing on
// its standard error, at every scale.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
