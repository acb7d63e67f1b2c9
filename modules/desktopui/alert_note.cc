/*
 * Builds a desktop notification from one alert record. AlertNotification converts each text it
 * takes to UTF-8 and owns the result, fills summary, body, urgency and image, then hands the
 * record's links to AddLink, which keeps those that can be opened.
 */
#include "modules/desktopui/alert_note.h"

#include "modules/desktopui/opener.h"
#include "modules/desktopui/picture.h"
#include "modules/desktopui/texts.h"

namespace desktopui {
namespace {

constexpr int32_t kNotificationPictureSize = 48;

// Adds nothing when IsOpenableUrl refuses the URL, so an alert without usable links ends up with
// no actions.
void AddLink(Notification* n, const char* key, const pl_char16* text, const pl_char16* url) {
  std::string link = Utf8(url);
  if (!IsOpenableUrl(link)) return;
  std::string label = Utf8(text);
  n->actions.push_back(Action{key, label.empty() ? link : label, link});
}

}  // namespace

uint8_t UrgencyOf(int32_t severity) {
  switch (severity) {
    case PL_SEVERITY_ERROR:
      return kUrgencyCritical;
    case PL_SEVERITY_NOTIFICATION:
      return kUrgencyLow;
    default:
      return kUrgencyNormal;
  }
}

Notification AlertNotification(const AlertRecord& a) {
  Notification n;
  n.summary = Utf8(a.caption);
  if (n.summary.empty()) n.summary = Utf8(a.printerName);
  for (const pl_char16* text : {a.shortDescription, a.longDescription}) {
    std::string line = Utf8(text);
    if (line.empty()) continue;
    if (!n.body.empty()) n.body += '\n';
    n.body += line;
  }
  n.urgency = UrgencyOf(a.severity);
  // The length is checked before the cast, as a negative one would become a huge size_t. A missing
  // or undecodable icon gives way to the printer picture.
  if (a.iconBytes == nullptr || a.iconLength <= 0 ||
      !DecodeBmp(a.iconBytes, static_cast<size_t>(a.iconLength), &n.image)) {
    n.image = PrinterPicture(kNotificationPictureSize, true);
  }
  // A click on the notification opens the alert's own link.
  AddLink(&n, kDefaultAction, a.alertUrlText, a.alertUrl);
  AddLink(&n, "alert", a.alertUrlText, a.alertUrl);
  AddLink(&n, "supplies-status", a.suppliesStatusUrlText, a.suppliesStatusUrl);
  AddLink(&n, "order-supplies", a.orderSuppliesUrlText, a.orderSuppliesUrl);
  AddLink(&n, "device-status", a.deviceStatusUrlText, a.deviceStatusUrl);
  AddLink(&n, "help", a.helpUrlText, a.helpUrl);
  return n;
}

}  // namespace desktopui
