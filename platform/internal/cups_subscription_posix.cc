/*
 * Asks the scheduler to report queue and job events under a subscription with a lease, then
 * renews, cancels or polls that subscription. Each operation builds an IPP request and passes it
 * through Send, which reduces the response to a Reply and keeps the response only for callers that
 * read attributes from it. The caller's Subscription carries the state between calls: creation
 * fills it in, renewal updates its lease, and each pull moves its sequence number past the events
 * already read. Creation therefore has to succeed before the other calls have an id to name.
 */
#include "platform/internal/cups_subscription_posix.h"

#include <cstring>
#include <iterator>

#include "platform/internal/cups_client_posix.h"

namespace plat::spool::cups {
namespace {

// What changes a queue's record, and a scheduler that restarted in place.
const char* const kEvents[] = {
    "printer-state-changed", "printer-added",    "printer-deleted",
    "job-state-changed",     "server-restarted",
};

// False for a null event and for the other subscribed events, "server-restarted" among them.
bool ListChanges(const char* event) {
  return event != nullptr &&
         (std::strcmp(event, "printer-added") == 0 || std::strcmp(event, "printer-deleted") == 0);
}

Reply ReplyOf(ipp_t* response) {
  if (response == nullptr) return Reply::kUnreachable;
  ipp_status_t status = ippGetStatusCode(response);
  // IPP success codes are the lowest, so one comparison takes in the successes that carry a
  // warning, such as ignored attributes.
  if (status <= IPP_STATUS_OK_CONFLICTING) return Reply::kDone;
  return status == IPP_STATUS_ERROR_NOT_FOUND ? Reply::kGone : Reply::kRefused;
}

// Sends the request and gives its reply; the response is handed out when asked for.
Reply Send(http_t* http, ipp_t* request, ipp_t** kept = nullptr) {
  ipp_t* response = DoRequest(http, request);
  Reply reply = ReplyOf(response);
  // Ownership passes to the caller only with kDone. For any other reply the response is freed here
  // and *kept stays as it was, so callers can return early without freeing anything.
  if (kept != nullptr && reply == Reply::kDone) {
    *kept = response;
  } else {
    ippDelete(response);
  }
  return reply;
}

// The fallback also covers an attribute that is present with another type, since the search asks
// for an integer.
int IntegerOf(ipp_t* response, const char* name, int fallback) {
  ipp_attribute_t* attribute = ippFindAttribute(response, name, IPP_TAG_INTEGER);
  return attribute != nullptr ? ippGetInteger(attribute, 0) : fallback;
}

ipp_t* SubscriptionRequest(ipp_op_t operation, const Subscription& subscription) {
  ipp_t* request = NewRequest(operation);
  ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-id",
                subscription.id);
  return request;
}

// The event of each event group; the sequence number after the last.
void ReadEvents(ipp_t* response, Subscription* subscription, std::vector<QueueEvent>* events) {
  bool inEvent = false;
  QueueEvent event;
  // Resetting the event keeps one group's printer name from carrying over to a following group
  // that names none.
  auto finish = [&] {
    if (inEvent) events->push_back(event);
    inEvent = false;
    event = QueueEvent{};
  };
  for (ipp_attribute_t* a = ippFirstAttribute(response); a != nullptr;
       a = ippNextAttribute(response)) {
    const char* name = ippGetName(a);
    // libcups puts a nameless separator between neighbouring groups of the same kind, so a null
    // name ends one event and lets the next begin.
    if (ippGetGroupTag(a) != IPP_TAG_EVENT_NOTIFICATION || name == nullptr) {
      finish();
      continue;
    }
    inEvent = true;
    if (std::strcmp(name, "printer-name") == 0 && ippGetString(a, 0, nullptr) != nullptr) {
      event.printer = ippGetString(a, 0, nullptr);
    } else if (std::strcmp(name, "notify-subscribed-event") == 0) {
      event.listChanged = ListChanges(ippGetString(a, 0, nullptr));
    } else if (std::strcmp(name, "notify-sequence-number") == 0) {
      int sequence = ippGetInteger(a, 0);
      // The number only moves forward, whatever the order of the events: from 5, events 6 and 5
      // leave it at 7.
      if (sequence >= subscription->nextSequence) subscription->nextSequence = sequence + 1;
    }
  }
  // The last group has no separator after it, so its event is added here.
  finish();
}

}  // namespace

Reply CreateSubscription(http_t* http, bool push, int leaseSeconds, Subscription* subscription) {
  ipp_t* request = NewRequest(IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS);
  ippAddStrings(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-events",
                static_cast<int>(std::size(kEvents)), nullptr, kEvents);
  // Pushed events go out through the scheduler's D-Bus notifier; otherwise the scheduler holds
  // them until PullEvents asks.
  if (push) {
    ippAddString(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_URI, "notify-recipient-uri", nullptr,
                 "dbus://");
  } else {
    ippAddString(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-pull-method", nullptr,
                 "ippget");
  }
  ippAddInteger(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_INTEGER, "notify-lease-duration",
                leaseSeconds);
  ipp_t* response = nullptr;
  Reply reply = Send(http, request, &response);
  if (reply != Reply::kDone) return reply;
  int id = IntegerOf(response, "notify-subscription-id", 0);
  // The scheduler may grant a different lease from the one asked for; its answer counts, and the
  // requested length stands in when it gives none.
  int lease = IntegerOf(response, "notify-lease-duration", leaseSeconds);
  ippDelete(response);
  // A refusal of the subscription comes in its own group, with success overall.
  if (id <= 0) return Reply::kRefused;
  *subscription = Subscription{id, push, lease, 1};
  return Reply::kDone;
}

Reply RenewSubscription(http_t* http, int leaseSeconds, Subscription* subscription) {
  ipp_t* request = SubscriptionRequest(IPP_OP_RENEW_SUBSCRIPTION, *subscription);
  ippAddInteger(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_INTEGER, "notify-lease-duration",
                leaseSeconds);
  ipp_t* response = nullptr;
  Reply reply = Send(http, request, &response);
  if (reply != Reply::kDone) return reply;
  subscription->leaseSeconds = IntegerOf(response, "notify-lease-duration", leaseSeconds);
  ippDelete(response);
  return reply;
}

Reply CancelSubscription(http_t* http, const Subscription& subscription) {
  return Send(http, SubscriptionRequest(IPP_OP_CANCEL_SUBSCRIPTION, subscription));
}

// Events are appended to *events, which is not cleared first. On any reply but kDone both it and
// the sequence number are unchanged, so the next pull asks from the same place.
Reply PullEvents(http_t* http, Subscription* subscription, std::vector<QueueEvent>* events) {
  ipp_t* request = NewRequest(IPP_OP_GET_NOTIFICATIONS);
  ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-ids",
                subscription->id);
  ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-sequence-numbers",
                subscription->nextSequence);
  ipp_t* response = nullptr;
  Reply reply = Send(http, request, &response);
  if (reply != Reply::kDone) return reply;
  ReadEvents(response, subscription, events);
  ippDelete(response);
  return reply;
}

}  // namespace plat::spool::cups
