// Which build the tests run in: CIPHRONA_SANITIZED is defined in the AddressSanitizer build, whose
// programs neither run under valgrind nor give freed memory back at once; nothing else.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define CIPHRONA_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CIPHRONA_SANITIZED 1
#endif
#endif
