#include "platform/internal/change_notice_posix.h"

#include "platform/internal/ready_group_posix.h"

namespace plat::spool::posix {
namespace {

using plat::posix::HandleObject;
using plat::posix::HandleOps;
using plat::posix::ReadyGroup;

// Never destroyed: sources' threads may signal while the program ends.
ReadyGroup& notices = *new ReadyGroup;

ChangeNotice* Of(HandleObject* object) {
  return reinterpret_cast<ChangeNotice*>(object);
}

// No descriptor of its own: waits read the flag through the group.
void NoticePollTarget(HandleObject*, int* fd, short* events) {
  *fd = -1;
  *events = 0;
}

// A wait leaves the notice signalled: only re-arming resets it.
bool NoticeTake(HandleObject* object) {
  return Of(object)->signalled.load();
}

ReadyGroup* NoticeGroup(HandleObject*) {
  return &notices;
}

plat::posix::ReadySource* NoticeSourceOf(HandleObject* object) {
  NoticeSource* source = Of(object)->source;
  return source != nullptr ? source->ready : nullptr;
}

void NoticeDestroy(HandleObject* object) {
  ChangeNoticeOwner notice(Of(object));
  if (notice->source != nullptr) notice->source->detach(notice->source, notice.get());
  plat::posix::DropMember(&notices, object);
}

const HandleOps kNoticeOps = {NoticePollTarget, NoticeTake, NoticeDestroy, NoticeGroup,
                              NoticeSourceOf};

ChangeNotice* AsNotice(ChangeNotification handle) {
  return plat::posix::ObjectOfKind<ChangeNotice>(handle, &kNoticeOps);
}

}  // namespace

ChangeNoticeOwner NewChangeNotice(uint32_t filter, std::string_view printer) {
  ChangeNoticeOwner notice = plat::NewWithTexts<ChangeNotice>(
      printer.size() + 1, HandleObject{&kNoticeOps}, false, filter, nullptr, nullptr);
  if (notice == nullptr) {
    SetLastError(kErrorNotEnoughMemory);
    return nullptr;
  }
  plat::PutText(printer, plat::TextsOf(notice.get()));
  return notice;
}

ChangeNotification NoticeHandle(ChangeNotice* notice) {
  return plat::posix::ToHandle<ChangeNotification>(&notice->base);
}

void SignalChangeNotice(ChangeNotice* notice) {
  plat::posix::SetMember(&notices, &notice->base, &notice->signalled);
}

bool RearmChangeNotice(ChangeNotification handle, uint32_t* changeBits) {
  ChangeNotice* notice = AsNotice(handle);
  if (notice == nullptr) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  // The changes made before now count as before the re-arming.
  if (plat::posix::ReadySource* source = NoticeSourceOf(&notice->base)) source->pump(source);
  bool signalled = plat::posix::ClearMember(&notices, &notice->base, &notice->signalled);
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
