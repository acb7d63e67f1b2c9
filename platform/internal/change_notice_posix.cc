#include "platform/internal/change_notice_posix.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <new>

namespace plat::spool::posix {
namespace {

using plat::posix::HandleObject;
using plat::posix::HandleOps;

void NoticePollTarget(HandleObject* object, int* fd, short* events) {
  *fd = reinterpret_cast<ChangeNotice*>(object)->fd;
  *events = POLLIN;
}

// A wait leaves the notice signalled: only re-arming resets it.
bool NoticeTake(HandleObject*) {
  return true;
}

void NoticeDestroy(HandleObject* object) {
  auto* notice = reinterpret_cast<ChangeNotice*>(object);
  if (notice->detach != nullptr) notice->detach(notice);
  DiscardChangeNotice(notice);
}

const HandleOps kNoticeOps = {NoticePollTarget, NoticeTake, NoticeDestroy};

ChangeNotice* AsNotice(ChangeNotification handle) {
  return plat::posix::ObjectOfKind<ChangeNotice>(handle, &kNoticeOps);
}

}  // namespace

ChangeNotice* NewChangeNotice(uint32_t filter, const std::string& printer) {
  auto* notice =
      new (std::nothrow) ChangeNotice{{&kNoticeOps}, -1, filter, printer, nullptr, nullptr};
  if (notice == nullptr) {
    SetLastError(kErrorNotEnoughMemory);
    return nullptr;
  }
  notice->fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (notice->fd < 0) {
    SetLastError(kErrorNotEnoughMemory);
    delete notice;
    return nullptr;
  }
  return notice;
}

void DiscardChangeNotice(ChangeNotice* notice) {
  close(notice->fd);
  delete notice;
}

ChangeNotification NoticeHandle(ChangeNotice* notice) {
  return plat::posix::ToHandle<ChangeNotification>(&notice->base);
}

void SignalChangeNotice(ChangeNotice* notice) {
  uint64_t one = 1;
  // A full counter is still signalled.
  [[maybe_unused]] ssize_t written = write(notice->fd, &one, sizeof one);
}

bool RearmChangeNotice(ChangeNotification handle, uint32_t* changeBits) {
  ChangeNotice* notice = AsNotice(handle);
  if (notice == nullptr) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  uint64_t count = 0;
  bool signalled = read(notice->fd, &count, sizeof count) == sizeof count;
  if (changeBits != nullptr) *changeBits = signalled ? notice->filter : 0;
  return true;
}

bool CloseChangeNotice(ChangeNotification handle) {
  ChangeNotice* notice = AsNotice(handle);
  if (notice == nullptr) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  NoticeDestroy(&notice->base);
  return true;
}

}  // namespace plat::spool::posix
