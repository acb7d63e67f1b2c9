// Internal to the POSIX system layer: the built-in components' shared pieces.
#pragma once

#include <string_view>

namespace plat::com {

// A BSTR: the text after a 32-bit byte length, from the task allocator; null when
// memory runs out. FreeBstr releases it.
char16_t* AllocBstr(std::u16string_view text);

// MLang's stand-in with one reference, or null when memory runs out.
void* NewMultiLanguageObject();

}  // namespace plat::com
