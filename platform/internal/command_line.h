// Command lines in the Windows form: one string that the started program splits
// into its arguments. Portable, so both builds split and quote alike.
#pragma once

#include <string>
#include <vector>

namespace plat {

// Splits by the rules of CommandLineToArgvW: the first argument (the program)
// runs to the next space, or between quotes with no escapes; later arguments are
// separated by spaces and tabs outside quotes, 2n backslashes before a quote give
// n backslashes and the quote opens or closes quoting, 2n+1 give n backslashes
// and a literal quote, other backslashes are literal, and "" inside quotes is a
// literal quote.
std::vector<std::string> SplitCommandLine(const char* commandLine);

// One argument quoted so that SplitCommandLine gives it back unchanged (not for
// the first argument when it holds a quote).
std::string QuoteArgument(const std::string& argument);
std::string JoinCommandLine(const std::vector<std::string>& argv);

}  // namespace plat
