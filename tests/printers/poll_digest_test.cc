// The poll's digest of a printer list: which lists it tells apart.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "client/base/allocation.h"
#include "client/printers/printer_poll.h"

namespace {

using pelorin::ListDigest;
using Names = std::vector<std::pair<const char16_t*, const char16_t*>>;  // (name, port)

ListDigest Digest(const Names& names) {
  pelorin::PrinterList list;
  list.count = static_cast<uint32_t>(names.size());
  list.records.reset(new pelorin::PrinterRecord[names.size()]);
  for (size_t i = 0; i < names.size(); ++i) {
    list.records[i].printerName = pelorin::CopyText(names[i].first);
    list.records[i].portName = pelorin::CopyText(names[i].second);
  }
  return pelorin::DigestOf(&list);
}

// Each hash on its own tells the lists apart, so neither leans on the other.
TEST(ListDigest, TellsApartListsOfTheSameCountAndLength) {
  const Names office = {{u"Office", u"10.0.0.5"}, {u"Hall", u"10.0.0.6"}};
  struct Case {
    const char* what;
    Names other;
  } cases[] = {
      {"one port", {{u"Office", u"10.0.0.5"}, {u"Hall", u"10.0.0.7"}}},
      {"order", {{u"Hall", u"10.0.0.6"}, {u"Office", u"10.0.0.5"}}},
      {"ports swapped", {{u"Office", u"10.0.0.6"}, {u"Hall", u"10.0.0.5"}}},
      {"name and port split elsewhere", {{u"Office1", u"0.0.0.5"}, {u"Hall", u"10.0.0.6"}}},
      {"a unit's high byte", {{u"Office", u"10.0.0.5"}, {u"H\u0161ll", u"10.0.0.6"}}},
  };
  ListDigest before = Digest(office);
  EXPECT_FALSE(pelorin::DigestsDiffer(before, Digest(office)));
  for (const Case& c : cases) {
    ListDigest now = Digest(c.other);
    ASSERT_EQ(now.count, before.count) << c.what;
    ASSERT_EQ(now.units, before.units) << c.what;
    EXPECT_NE(now.fnv, before.fnv) << c.what;
    EXPECT_NE(now.mix, before.mix) << c.what;
    EXPECT_TRUE(pelorin::DigestsDiffer(before, now)) << c.what;
  }
}

TEST(ListDigest, EveryPartCountsAndOneNotTakenAlwaysDiffers) {
  ListDigest taken = Digest({{u"Office", u"10.0.0.5"}});
  for (auto change : {+[](ListDigest& d) { ++d.count; }, +[](ListDigest& d) { ++d.units; },
                      +[](ListDigest& d) { d.fnv ^= 1; }, +[](ListDigest& d) { d.mix ^= 1; },
                      +[](ListDigest& d) { d.made = false; }}) {
    ListDigest other = taken;
    change(other);
    EXPECT_TRUE(pelorin::DigestsDiffer(taken, other));
    EXPECT_TRUE(pelorin::DigestsDiffer(other, taken));
  }
  EXPECT_TRUE(pelorin::DigestsDiffer(ListDigest{}, ListDigest{}));
  // A list that could not be built is an empty one.
  EXPECT_FALSE(pelorin::DigestsDiffer(pelorin::DigestOf(nullptr), Digest({})));
}

}  // namespace
