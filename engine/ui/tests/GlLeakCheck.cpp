// The GL render tests run on Mesa's software driver, which keeps allocations it never
// frees and is unloaded at exit; LeakSanitizer can only report those as frames of an
// unknown module. Leak checking is off for the GL test program only (the logic tests
// keep it); ASan's other checks stay on.
extern "C" int __lsan_is_turned_off() { return 1; }
