// What the server answers: the tray texts to GET SYSTRAY_TEXT, the alerts on/off
// state to GET ALERTS_ON_OFF, and a driver icon to GET ICON. Other messages get
// no answer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "modules/statusd/message_reader.h"

namespace statusd {

// The bytes to send for a received message; empty when it gets no answer.
std::string BuildReply(const ReceivedMessage& message, bool alertsOn);

std::string SysTrayTextReply();
std::string AlertsOnOffReply(bool on);
// "BINARY n", the n bytes of MakeIconBmp, and the closing empty line.
std::string IconReply(std::string_view driverName);
// A 16x16 24-bit BMP whose colour follows the driver name, so a person (or a
// test) can tell which request an icon answered.
std::vector<uint8_t> MakeIconBmp(std::string_view driverName);

}  // namespace statusd
