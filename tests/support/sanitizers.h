// Whether the tests run under AddressSanitizer, whose handlers and allocator
// change what some faults do: a SIGBUS is reported and exits, a failed
// allocation ends the process, and an address-space limit leaves it no room.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define ORVELA_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVELA_TEST_ADDRESS_SANITIZER 1
#endif
#endif
