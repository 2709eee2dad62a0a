// Mesa's software GL driver keeps allocations it never frees and is unloaded at exit,
// so LeakSanitizer can only report them as "<unknown module>" frames that no suppression
// can name. Leak checking is off for this test program only; ASan's other checks stay on.
extern "C" int __lsan_is_turned_off() { return 1; }
