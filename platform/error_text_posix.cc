#include "platform/error_text.h"

#include <errno.h>
#include <string.h>

namespace plat {
namespace {

struct CodeErrno {
  uint32_t code;
  int error;
};

// The Windows codes this layer reports, and the errno that means the same.
constexpr CodeErrno kCodes[] = {
    {1, ENOSYS},          {2, ENOENT},           {3, ENOENT},
    {4, EMFILE},          {5, EACCES},           {6, EBADF},
    {8, ENOMEM},          {14, ENOMEM},          {19, EROFS},
    {32, EBUSY},          {39, ENOSPC},          {80, EEXIST},
    {87, EINVAL},         {109, EPIPE},          {112, ENOSPC},
    {122, ERANGE},        {183, EEXIST},         {193, ENOEXEC},
    {206, ENAMETOOLONG},  {234, EOVERFLOW},      {267, ENOTDIR},
    {1016, EIO},          {10004, EINTR},        {10013, EACCES},
    {10022, EINVAL},      {10035, EWOULDBLOCK},  {10038, ENOTSOCK},
    {10040, EMSGSIZE},    {10048, EADDRINUSE},   {10050, ENETDOWN},
    {10051, ENETUNREACH}, {10053, ECONNABORTED}, {10054, ECONNRESET},
    {10055, ENOBUFS},     {10057, ENOTCONN},     {10058, ESHUTDOWN},
    {10060, ETIMEDOUT},   {10061, ECONNREFUSED}, {10065, EHOSTUNREACH},
};

}  // namespace

std::string SystemErrorText(uint32_t code) {
  for (const CodeErrno& entry : kCodes) {
    if (entry.code == code) {
      char buffer[256];
      // The GNU strerror_r gives a pointer to the text (not always into buffer).
      return strerror_r(entry.error, buffer, sizeof buffer);
    }
  }
  return "";
}

}  // namespace plat
