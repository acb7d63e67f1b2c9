// The level-2 records of an enumeration, sized and read the way callers do.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/spooler.h"

constexpr uint32_t kSpoolerEnumFlags =
    plat::spool::PRINTER_ENUM_LOCAL | plat::spool::PRINTER_ENUM_CONNECTIONS;

// Info is PrinterInfo2W or PrinterInfo2A; the buffer holds what they point to.
template <typename Info>
std::vector<Info> Records(std::vector<unsigned char>* buffer) {
  namespace spool = plat::spool;
  uint32_t needed = 0, returned = 0;
  bool wide = sizeof(*Info().pPrinterName) == 2;
  auto call = [&](void* b, uint32_t size) {
    return wide
               ? spool::EnumPrintersWide(kSpoolerEnumFlags, nullptr, 2, b, size, &needed, &returned)
               : spool::EnumPrintersAnsi(kSpoolerEnumFlags, nullptr, 2, b, size, &needed,
                                         &returned);
  };
  call(nullptr, 0);
  buffer->assign(needed, 0);
  EXPECT_TRUE(call(buffer->data(), needed));
  auto* first = reinterpret_cast<const Info*>(buffer->data());
  return std::vector<Info>(first, first + returned);
}
