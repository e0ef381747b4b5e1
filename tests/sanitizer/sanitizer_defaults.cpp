// Sanitizer settings built into every program of the sanitizer build (the calculator, the tests,
// the fuzz targets), so that any run of them, under ctest or by hand, behaves the same:
// every finding aborts the process, so the test that met it fails.
extern "C" const char* __asan_default_options() {
    return "abort_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:"
           "check_initialization_order=1:fast_unwind_on_malloc=0";
}

extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

// Leak reports need whole stacks through Xlib, which is built without frame pointers, hence
// fast_unwind_on_malloc=0 above.
// The program frees nothing before it ends, by design, and LeakSanitizer reports only blocks
// that nothing points to any more. The one such block the program makes: the icon is built
// once at start-up from an XImage whose pixels live in a static array, and the image header
// that Xlib allocated for it is not kept once the icon pixmap is made.
extern "C" const char* __lsan_default_suppressions() { return "leak:build_icon\n"; }

extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
