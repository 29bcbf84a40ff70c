// RELP_ASAN is defined in the address-sanitizer build, whose shadow memory and checks make large
// reads slow and their memory figures meaningless: tests of the contracts scale down there.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define RELP_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RELP_ASAN 1
#endif
#endif
