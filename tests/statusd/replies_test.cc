#include "modules/statusd/replies.h"

#include <gtest/gtest.h>

namespace statusd {
namespace {

ReceivedMessage Message(std::string header, std::vector<std::string> keys = {}) {
  return ReceivedMessage{{ReceivedGroup{std::move(header), std::move(keys)}}};
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

TEST(Replies, TrayTextsAreOneKeyedMessage) {
  std::string reply = BuildReply(Message("GET SYSTRAY_TEXT"), true);
  ASSERT_EQ(reply.compare(0, 14, "SYSTRAY_TEXT\r\n"), 0);
  ASSERT_GE(reply.size(), 4u);
  EXPECT_EQ(reply.substr(reply.size() - 4), "\r\n\r\n");
  // One empty line only, at the end, and every key the tray needs.
  EXPECT_EQ(reply.find("\r\n\r\n"), reply.size() - 4);
  for (const char* key :
       {"\r\nHoverText=", "\r\nDefaultURL=", "\r\nMenuOpen=", "\r\nMenuExit=",
        "\r\nMenuTurnOnAlertsText=", "\r\nMenuTurnOnAlertsURL=", "\r\nMenuTurnOffAlertsText=",
        "\r\nMenuTurnOffAlertsURL=", "\r\nDialogCaption=", "\r\nDialogQuery=", "\r\nDialogYes=",
        "\r\nDialogNo=", "\r\nOKButtonText=", "\r\nCancelButtonText="}) {
    EXPECT_NE(reply.find(key), std::string::npos) << key;
  }
}

TEST(Replies, AlertsStateFollowsTheServersChoice) {
  EXPECT_EQ(BuildReply(Message("GET ALERTS_ON_OFF"), true), "ALERTS_ON_OFF ON\r\n");
  EXPECT_EQ(BuildReply(Message("GET ALERTS_ON_OFF"), false), "ALERTS_ON_OFF OFF\r\n");
}

TEST(Replies, IconIsAValidBmpInOneBinaryChunk) {
  std::string reply = BuildReply(Message("GET ICON", {"Type=BMP", "DriverName=Laser 5"}), true);
  std::vector<uint8_t> bmp = MakeIconBmp("Laser 5");
  EXPECT_EQ(reply, "BINARY " + std::to_string(bmp.size()) + "\r\n" +
                       std::string(bmp.begin(), bmp.end()) + "\r\n");
  ASSERT_EQ(bmp.size(), 54u + 16 * 16 * 3);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  EXPECT_EQ(Le32(bmp, 2), bmp.size());
  EXPECT_EQ(Le32(bmp, 10), 54u);  // pixel data offset
  EXPECT_EQ(Le32(bmp, 14), 40u);  // info header size
  EXPECT_EQ(Le32(bmp, 18), 16u);  // width
  EXPECT_EQ(Le32(bmp, 22), 16u);  // height
  EXPECT_EQ(bmp[28], 24);         // bits per pixel
  EXPECT_NE(MakeIconBmp("Ink 2"), bmp);
}

TEST(Replies, OtherMessagesGetNoAnswer) {
  for (const char* header : {"VERSION 100", "LOCALE de-de", "ENUM DEVICE", "QUEUE IDLE",
                             "APM SUSPEND", "GET SOMETHING", ""}) {
    EXPECT_EQ(BuildReply(Message(header), true), "") << header;
  }
}

}  // namespace
}  // namespace statusd
