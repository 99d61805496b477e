// Sanitizer builds: the test VM is never torn down (a process can create only one), so what libjvm
// still holds at exit is not a leak of ours. Read by LeakSanitizer only; unused otherwise.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libjvm.so\n";
}
