// This program draws through Mesa's software GL driver, whose allocations at exit show
// up only as frames of an unloaded module; leak checking is off for it alone (the
// logic tests keep it) and ASan's other checks stay on.
extern "C" int __lsan_is_turned_off() { return 1; }
