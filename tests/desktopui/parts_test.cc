// The module's parts that need no bus: icons, the alert as a notification, the
// question, the menu and its labels, and which links open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/desktopui/alert_note.h"
#include "modules/desktopui/bmp.h"
#include "modules/desktopui/menu.h"
#include "modules/desktopui/opener.h"
#include "modules/desktopui/picture.h"
#include "modules/desktopui/question.h"
#include "modules/desktopui/texts.h"
#include "modules/statusd/replies.h"

// Pastes the u prefix onto a string literal, which makes it UTF-16, and casts it to the record's
// character type. It takes literals only, not variables.
#define TXT(s) reinterpret_cast<const pl_char16*>(u##s)

namespace desktopui {
namespace {

// Appends the low bytes of value, lowest first, as BMP files store numbers: Put(out, 0x1234, 2)
// adds 0x34, then 0x12. Ask for at most 4 bytes, since shifting a 32-bit value by 32 is undefined.
void Put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The cases below fill this by position, so the order of the fields has to stay, and a new field
// belongs at the end with a default.
struct BmpSpec {
  uint32_t headerBytes = 40;
  int32_t width = 0;
  // Negative when the rows are stored top first.
  int32_t height = 0;
  uint16_t bits = 24;
  uint32_t compression = 0;
  std::vector<uint32_t> palette;  // 0xRRGGBB
  std::vector<uint32_t> masks;    // after a 40-byte header, or inside a larger one
  std::vector<uint8_t> pixels;    // the rows as stored, padding included
  bool fileHeader = true;
};

// Writes 40 bytes of header fields, then masks, palette and pixels, with a 14-byte file header in
// front if asked. It checks nothing, so a case can describe a bitmap that contradicts itself, such
// as a stated header size of 20 over 40 bytes of fields.
std::vector<uint8_t> Bmp(const BmpSpec& s) {
  std::vector<uint8_t> dib;
  Put(dib, s.headerBytes, 4);
  Put(dib, static_cast<uint32_t>(s.width), 4);
  Put(dib, static_cast<uint32_t>(s.height), 4);
  Put(dib, 1, 2);
  Put(dib, s.bits, 2);
  Put(dib, s.compression, 4);
  Put(dib, static_cast<uint32_t>(s.pixels.size()), 4);
  Put(dib, 2835, 4);
  Put(dib, 2835, 4);
  Put(dib, static_cast<uint32_t>(s.palette.size()), 4);
  Put(dib, 0, 4);
  // Masks start at offset 40 whatever the header size. With a 40-byte header they follow it; with
  // a 124-byte one they lie inside, where four masks reach offset 56 and the loop below adds 68
  // zero bytes.
  for (uint32_t m : s.masks)
    Put(dib, m, 4);
  while (dib.size() < s.headerBytes)
    dib.push_back(0);
  for (uint32_t c : s.palette)
    Put(dib, c, 4);  // blue, green, red, unused
  std::vector<uint8_t> out;
  if (s.fileHeader) {
    out = {'B', 'M'};
    // The file size, and further down the offset of the pixels: for the 3 by 2 case at 24 bits
    // these are 14 + 40 + 24 = 78 and 14 + 40 = 54.
    Put(out, static_cast<uint32_t>(14 + dib.size() + s.pixels.size()), 4);
    Put(out, 0, 4);
    Put(out, static_cast<uint32_t>(14 + dib.size()), 4);
  }
  out.insert(out.end(), dib.begin(), dib.end());
  out.insert(out.end(), s.pixels.begin(), s.pixels.end());
  return out;
}

// Pixels as 0xRRGGBBAA, top row first.
std::vector<uint32_t> Rgba(const Image& image) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
    out.push_back(uint32_t{image.rgba[i]} << 24 | uint32_t{image.rgba[i + 1]} << 16 |
                  uint32_t{image.rgba[i + 2]} << 8 | image.rgba[i + 3]);
  }
  return out;
}

struct DecodeCase {
  const char* what;
  BmpSpec shape;
  std::vector<uint32_t> expected;  // empty: refused
};

// Each case goes through Bmp(), DecodeBmp() and Rgba(). In the first, the stored row red, green,
// blue is the bottom one and so comes last in the expected pixels. At 16 bits, bytes 0x00, 0x7C
// make 0x7C00: all five red bits set, widened to 255. At 4 bits, 0x12 is palette entry 1 and then
// 2, high half first. With the alpha mask, bytes 10 20 30 80 read as 0x80302010, which gives
// 0x30201080 with alpha moved to the end.
TEST(DesktopUiBmp, DecodesTheCommonFormsAndRefusesTheRest) {
  const uint32_t kRed = 0xFF0000FF, kGreen = 0x00FF00FF, kBlue = 0x0000FFFF, kWhite = 0xFFFFFFFF;
  const std::vector<DecodeCase> cases = {
      // Bottom-up rows of 3 pixels, padded to 12 bytes.
      {"24 bits",
       {40, 3, 2, 24, 0, {}, {}, {0,   0,   255, 0, 255, 0,   255, 0, 0, 0, 0, 0,
                                  255, 255, 255, 0, 0,   255, 0,   0, 0, 0, 0, 0}},
       {kWhite, kRed, 0x000000FF, kRed, kGreen, kBlue}},
      {"32 bits top-down, fourth byte no alpha",
       {40, 2, -1, 32, 0, {}, {}, {0, 0, 255, 0, 255, 0, 0, 7}},
       {kRed, kBlue}},
      {"32 bits with an alpha mask",
       {124, 1, 1, 32, 3, {}, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {0x10, 0x20, 0x30, 0x80}},
       {0x30201080}},
      {"16 bits, five bits a channel", {40, 1, 1, 16, 0, {}, {}, {0x00, 0x7C, 0, 0}}, {kRed}},
      {"16 bits with masks after the header",
       {40, 1, 1, 16, 3, {}, {0xF800, 0x07E0, 0x001F}, {0x1F, 0x00, 0, 0}},
       {kBlue}},
      {"8 bits, two colours",
       {40, 2, 1, 8, 0, {0x00FF00, 0xFF0000}, {}, {1, 0, 0, 0}},
       {kRed, kGreen}},
      {"4 bits",
       {40, 3, 1, 4, 0, {0x000000, 0x0000FF, 0xFFFFFF}, {}, {0x12, 0x00, 0, 0}},
       {kBlue, kWhite, 0x000000FF}},
      // Nine pixels run into a second byte.
      {"1 bit",
       {40, 9, 1, 1, 0, {0xFFFFFF, 0xFF0000}, {}, {0x80, 0x80, 0, 0}},
       {kRed, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kRed}},
      {"bitmap without file header", {40, 1, 1, 24, 0, {}, {}, {255, 0, 0, 0}, false}, {kBlue}},
      {"pixels cut short", {40, 2, 2, 24, 0, {}, {}, {1, 2, 3, 4, 5, 6, 0, 0}}, {}},
      {"run-length compressed", {40, 1, 1, 8, 1, {0}, {}, {0, 0, 0, 0}}, {}},
      {"no width", {40, 0, 1, 24, 0, {}, {}, {0, 0, 0, 0}}, {}},
      {"wider than an icon",
       {40, kMaxIconSide + 1, 1, 1, 0, {0, 0}, {}, std::vector<uint8_t>(68)},
       {}},
      {"unknown header", {20, 1, 1, 24, 0, {}, {}, {0, 0, 0, 0}}, {}},
      {"bits not in the list", {40, 1, 1, 2, 0, {0, 0, 0, 0}, {}, {0, 0, 0, 0}}, {}},
  };
  for (const DecodeCase& c : cases) {
    std::vector<uint8_t> bytes = Bmp(c.shape);
    Image image;
    bool decoded = DecodeBmp(bytes.data(), bytes.size(), &image);
    EXPECT_EQ(decoded, !c.expected.empty()) << c.what;
    if (!decoded) continue;
    EXPECT_EQ(image.width, c.shape.width) << c.what;
    // The image reports a positive height even for top-down rows: a stored -1 becomes 1.
    EXPECT_EQ(image.height, c.shape.height < 0 ? -c.shape.height : c.shape.height) << c.what;
    EXPECT_EQ(Rgba(image), c.expected) << c.what;
  }
  // A refusal must leave the caller's image empty, both for no input at all and for data that ends
  // inside the file header.
  Image untouched;
  EXPECT_FALSE(DecodeBmp(nullptr, 0, &untouched));
  const unsigned char header[] = {'B', 'M', 0};
  EXPECT_FALSE(DecodeBmp(header, sizeof header, &untouched));
  EXPECT_TRUE(untouched.rgba.empty());
}

// The record only points at the icon's bytes, so the vector passed in must outlive it. The links
// cover different outcomes: a text with its link, a link without text, a link that is not a web
// address, and a text without a link.
AlertRecord FullAlert(const std::vector<uint8_t>& icon) {
  AlertRecord a{};
  a.severity = PL_SEVERITY_ERROR;
  a.printerName = TXT("Office");
  a.caption = TXT("Paper jam");
  a.shortDescription = TXT("Tray 2 is jammed");
  a.longDescription = TXT("Open door B & take the sheet out.");
  a.alertUrlText = TXT("What to do");
  a.alertUrl = TXT("http://printers.example/jam");
  a.orderSuppliesUrl = TXT("https://shop.example/order");
  a.helpUrlText = TXT("Help");
  a.helpUrl = TXT("file:///etc/passwd");
  a.deviceStatusUrlText = TXT("Device");  // no link: no button
  a.iconBytes = icon.data();
  a.iconLength = static_cast<int32_t>(icon.size());
  return a;
}

// Three actions remain from the four links of FullAlert(): the alert's own link counts twice, as
// "default" and "alert", order-supplies once, while the file: link and the text without a link are
// dropped. The body keeps its plain "&", so escaping is not part of this step.
TEST(DesktopUiAlert, TheRecordBecomesSummaryBodyUrgencyImageAndWebLinks) {
  std::vector<uint8_t> icon = statusd::MakeIconBmp("Laser 5");
  Notification n = AlertNotification(FullAlert(icon));
  EXPECT_EQ(n.summary, "Paper jam");
  EXPECT_EQ(n.body, "Tray 2 is jammed\nOpen door B & take the sheet out.");
  EXPECT_EQ(n.urgency, kUrgencyCritical);
  ASSERT_EQ(n.image.width, 16);
  ASSERT_EQ(n.image.height, 16);
  ASSERT_EQ(n.image.rgba.size(), 16u * 16 * 4);
  // The middle pixel of the server's icon, bottom-up rows, stored blue first.
  size_t stored = 54 + (7 * 16 + 8) * 3, shown = (8 * 16 + 8) * 4;
  // Row 8 from the top is row 15 - 8 = 7 from the bottom, so the same pixel starts at byte 414 of
  // the file and byte 544 of the image. Red is third in the file and first in the image, blue the
  // other way round.
  EXPECT_EQ(n.image.rgba[shown], icon[stored + 2]);
  EXPECT_EQ(n.image.rgba[shown + 2], icon[stored]);
  // The alert's own link is also what a click on the notification opens.
  ASSERT_EQ(n.actions.size(), 3u);
  EXPECT_EQ(n.actions[0].key, "default");
  EXPECT_EQ(n.actions[0].url, "http://printers.example/jam");
  EXPECT_EQ(n.actions[1].key, "alert");
  EXPECT_EQ(n.actions[1].label, "What to do");
  EXPECT_EQ(n.actions[1].url, "http://printers.example/jam");
  EXPECT_EQ(n.actions[2].key, "order-supplies");
  EXPECT_EQ(n.actions[2].label, "https://shop.example/order");  // no text: the link itself
}

// With no short description the body is the long one alone, without a leading line break.
TEST(DesktopUiAlert, AnAlertWithoutCaptionOrIconNamesItsPrinter) {
  AlertRecord a{};
  a.severity = PL_SEVERITY_WARNING;
  a.printerName = TXT("Hall");
  a.longDescription = TXT("Toner low");
  const unsigned char broken[] = {'B', 'M', 1, 2};
  a.iconBytes = broken;
  a.iconLength = sizeof broken;
  Notification n = AlertNotification(a);
  EXPECT_EQ(n.summary, "Hall");
  EXPECT_EQ(n.body, "Toner low");
  // An icon that does not decode gives way to the module's own printer.
  Image own = PrinterPicture(48, true);
  EXPECT_EQ(n.image.width, 48);
  EXPECT_EQ(n.image.rgba, own.rgba);
  EXPECT_TRUE(n.actions.empty()) << "no main link: no default action";
  // The first element has to spell out std::pair: the list's type is deduced from it, and the bare
  // braces after it cannot supply one.
  for (auto [severity, urgency] : {std::pair{PL_SEVERITY_ERROR, kUrgencyCritical},
                                   {PL_SEVERITY_WARNING, kUrgencyNormal},
                                   {PL_SEVERITY_NOTIFICATION, kUrgencyLow},
                                   {PL_SEVERITY_OTHER, kUrgencyNormal}}) {
    EXPECT_EQ(UrgencyOf(severity), urgency) << severity;
  }
}

// The access marks vanish from the button labels wherever they stand, while the "&" in the query
// is ordinary text and stays. The timeout is passed through as given.
TEST(DesktopUiQuestionTexts, AsksWithTheDialogTextsAndTheButtonTexts) {
  TrayTexts t;
  t.dialogCaption = "Printer alerts";
  t.dialogQuery = "Show printer alerts & notices?";
  t.dialogNoInfo = "You can turn them on later.";
  t.ok = "&Yup";
  t.cancel = "Na&h";
  Notification n = QuestionNotification(t, 4000);
  EXPECT_EQ(n.summary, "Printer alerts");
  EXPECT_EQ(n.body, "Show printer alerts & notices?\nYou can turn them on later.");
  ASSERT_EQ(n.actions.size(), 2u);
  EXPECT_EQ(n.actions[0].key, "ok");
  EXPECT_EQ(n.actions[0].label, "Yup");
  EXPECT_EQ(n.actions[1].key, "cancel");
  EXPECT_EQ(n.actions[1].label, "Nah");
  EXPECT_EQ(n.timeoutMs, 4000);
}

// Writes each entry as "id:label", or "id-" for a separator, with "(off)" if it is disabled. A
// space follows each entry, the last included, which is why the expected strings end in one.
std::string Describe(const std::vector<MenuEntry>& entries) {
  std::string out;
  for (const MenuEntry& e : entries) {
    out += std::to_string(e.id) + (e.separator ? "-" : ":" + e.label) + (e.enabled ? "" : "(off)");
    out += " ";
  }
  return out;
}

// In labels an access mark becomes "_", so a real underscore is doubled to keep it apart, and "&&"
// becomes a single "&". The switch for the state already in force is disabled rather than removed.
// Ids belong to the entries, not to their positions: Exit stays 5 when others are left out.
TEST(DesktopUiMenu, EntriesFollowTheTextsAndTheAlertsState) {
  TrayTexts t;
  t.defaultUrl = "http://127.0.0.1:5226/";
  t.open = "&Open printer_status";
  t.turnOnText = "Turn alerts &on";
  t.turnOnUrl = "http://127.0.0.1:5226/alerts/on";
  t.turnOffText = "Turn alerts o&ff";
  t.turnOffUrl = "http://127.0.0.1:5226/alerts/off";
  t.exit = "E&xit && close";
  EXPECT_EQ(Describe(MenuEntries(t, true)),
            "1:_Open printer__status 2:Turn alerts _on(off) 3:Turn alerts o_ff 4- "
            "5:E_xit & close ");
  EXPECT_EQ(Describe(MenuEntries(t, false)),
            "1:_Open printer__status 2:Turn alerts _on 3:Turn alerts o_ff(off) 4- "
            "5:E_xit & close ");
  // Without a status page there is nothing to open; a switch without its link is
  // left out; Exit is always there.
  TrayTexts bare;
  bare.open = "Open";
  bare.turnOnText = "On";
  EXPECT_EQ(Describe(MenuEntries(bare, true)), "5:Exit ");
  bare.defaultUrl = "http://x/";
  // An empty text does not hide the entry: the word "Open" stands in, as "Exit" did above. The
  // separator appears only now that there is an entry above Exit.
  bare.open = "";
  EXPECT_EQ(Describe(MenuEntries(bare, true)), "1:Open 4- 5:Exit ");
}

// In "&Yes && no&" the first mark is replaced by nothing, the pair turns into one "&", and the
// last "&" stays because no character follows it.
TEST(DesktopUiTexts, AccessMarksMarkupAndLinks) {
  EXPECT_EQ(ReplaceAccessMarks("&Yes && no&", ""), "Yes & no&");
  EXPECT_EQ(ReplaceAccessMarks("Ca&ncel", "_"), "Ca_ncel");
  EXPECT_EQ(EscapeMarkup("<b>A & B</b>"), "&lt;b&gt;A &amp; B&lt;/b&gt;");
  // The scheme is compared without regard to case and must stand at the very start. Spaces,
  // control bytes and 0x7F rule a link out, but bytes from 0x80 up do not.
  for (auto [url, openable] : {std::pair{"http://a/", true},
                               {"HTTPS://a/b?c=d", true},
                               {"file:///etc/passwd", false},
                               {"javascript:alert(1)", false},
                               {"-http://a/", false},
                               {"http://a/ b", false},
                               {"http://a/\x01b", false},
                               {"http://a/\x1b[2J", false},
                               {"http://a/\tb", false},
                               {"http://a/\x7f", false},
                               {"http://a/\x80\xff", true},  // not ASCII: the opener encodes it
                               {"", false}}) {
    EXPECT_EQ(IsOpenableUrl(url), openable) << url;
  }
  // Called directly, without IsOpenableUrl() in front, it must still report failure for this link.
  EXPECT_FALSE(OpenUrl("file:///etc/passwd"));
}

// Pixels as 0xAARRGGBB.
uint32_t At(const Image& image, int x, int y) {
  // Rows lie top first without padding, four bytes a pixel: in a 16-pixel-wide image, x 3, y 2
  // starts at (2 * 16 + 3) * 4 = 140. Nothing checks the range, so x and y must lie inside the
  // image.
  const uint8_t* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
  return uint32_t{p[3]} << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
}

TEST(DesktopUiPicture, ThePrinterIsDrawnAtEverySizeAndStruckThroughWhileAlertsAreOff) {
  for (int32_t size : kTrayPictureSizes) {
    SCOPED_TRACE(size);
    Image on = PrinterPicture(size, true);
    Image off = PrinterPicture(size, false);
    ASSERT_EQ(on.rgba.size(), static_cast<size_t>(size) * size * 4);
    ASSERT_EQ(off.rgba.size(), on.rgba.size());
    size_t opaque = 0;
    // Starting at 3 in steps of 4 visits the alpha bytes alone, and each comparison adds 1 or 0.
    // The bound below is half the number of pixels: for a side of 16, 1024 / 4 / 2 = 128.
    for (size_t i = 3; i < on.rgba.size(); i += 4)
      opaque += on.rgba[i] == 0xFF;
    // A picture, not a blank: most of the square is painted, the corners are not.
    EXPECT_GT(opaque, on.rgba.size() / 4 / 2);
    EXPECT_EQ(At(on, 0, 0) >> 24, 0u);
    // The middle: the body's blue while on; grey, or the red stroke, while off.
    EXPECT_EQ(At(on, size / 2, size * 5 / 9), 0xFF2F6FB0u);
    EXPECT_EQ(At(off, size / 2, size / 2), 0xFFD42020u);
    // The same height as the blue sample but near the left edge, clear of the stroke through the
    // middle: at size 48 this is x 8, y 26.
    EXPECT_EQ(At(off, size / 6, size * 5 / 9), 0xFF8C9196u);
  }
  // ARGB32 in network order for the tray: alpha, red, green, blue.
  Image one{1, 1, {0x11, 0x22, 0x33, 0x44}};
  // Four different values are used so that any swapped channel would show.
  EXPECT_EQ(ArgbBytes(one), (std::vector<uint8_t>{0x44, 0x11, 0x22, 0x33}));
}

}  // namespace
}  // namespace desktopui
