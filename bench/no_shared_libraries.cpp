// Linked only into the statically linked build: such a program loads no shared library at run time.
// Xlib would otherwise open the cursor-theme library the first time a pointer is made, and with it a
// second, shared copy of the C library and of Xlib; without it Xlib makes the same core pointers.
extern "C" void* dlopen(const char*, int) { return nullptr; }
