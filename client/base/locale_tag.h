// The locale tag that the LOCALE message carries.
#pragma once

#include <memory>

namespace pelorin {

// The Locale setting unless "zzzzz", else MLang's tag of the user's locale, else
// "en-us". A new text; null only when memory runs out.
std::unique_ptr<char[]> LocaleTag();

}  // namespace pelorin
