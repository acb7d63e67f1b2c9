/*
 * Drives the platform's COM layer as a client would: start an apartment, create an object from
 * class and interface identifiers, then call it through a numbered place in its method table,
 * which ComMethod turns into a callable function. The fixture pairs Initialize with Uninitialize;
 * the plain tests near the end do so themselves, since they need an uninitialised thread or the
 * multi-threaded model. A port name is classified by one call and the getters read the result kept
 * in the object, so the classify call has to come first. The caller frees the texts handed out,
 * with TaskFree for ports and FreeBstr for language tags.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/com.h"
#include "platform/internal/port_classify.h"

namespace {

using namespace plat::com;

// Each test runs in an apartment of its own, as each port lookup does.
class Com : public ::testing::Test {
 protected:
  // Expecting kOk, not kFalse, also shows that no earlier test left an apartment open on this
  // thread.
  void SetUp() override { ASSERT_EQ(Initialize(kApartmentThreaded), kOk); }
  void TearDown() override { Uninitialize(); }
};

// The caller owns the one reference returned and must Release it. ASSERT macros need a void
// function, so failures here are EXPECTs and the result may be null; callers check it before use.
void* NewPortInfo() {
  void* object = nullptr;
  HResult result =
      CreateInstance(kPortInfoClass, kContextInprocOrLocal, kPortInfoInterface, &object);
  EXPECT_EQ(result, kOk);
  EXPECT_NE(object, nullptr);
  return object;
}

// One port name with what classifying it should give. getterPlace is the one getter that succeeds
// for that kind, and number is the port it returns beside the text, 0 for direct ports.
struct PortCase {
  std::u16string portName;
  uint32_t kind;
  int getterPlace;
  std::u16string text;
  int32_t number;
};

const PortCase kPortCases[] = {
    {u"IP_10.0.0.5", kPortKindIpAddress, kGetNetworkAddressPlace, u"10.0.0.5", 9100},
    {u"IP_192.168.1.20:9101", kPortKindIpAddress, kGetNetworkAddressPlace, u"192.168.1.20", 9101},
    {u"socket://printer.local", kPortKindNetworkHost, kGetNetworkHostPlace, u"printer.local", 9100},
    {u"socket://10.1.1.1:9200/x", kPortKindNetworkHost, kGetNetworkHostPlace, u"10.1.1.1", 9200},
    {u"lpd://spool.example/queue", kPortKindNetworkHost, kGetNetworkHostPlace, u"spool.example",
     515},
    {u"lpd://spool.example:5150/queue", kPortKindNetworkHost, kGetNetworkHostPlace,
     u"spool.example", 5150},
    {u"ipp://h/printers/a", kPortKindNetworkHost, kGetNetworkHostPlace, u"h", 631},
    {u"ipps://h:8631/ipp/print", kPortKindNetworkHost, kGetNetworkHostPlace, u"h", 8631},
    {u"http://h/ipp", kPortKindNetworkHost, kGetNetworkHostPlace, u"h", 631},
    {u"https://h/ipp", kPortKindNetworkHost, kGetNetworkHostPlace, u"h", 443},
    {u"IPP://Upper.Case/x", kPortKindNetworkHost, kGetNetworkHostPlace, u"Upper.Case", 631},
    {u"ipp://[fe80::1]:632/x", kPortKindNetworkHost, kGetNetworkHostPlace, u"fe80::1", 632},
    {u"ipp://user@h:8631/ipp", kPortKindNetworkHost, kGetNetworkHostPlace, u"h", 8631},
    {u"usb://Maker/Model?serial=1", kPortKindDirect, kGetDirectPortPlace,
     u"usb://Maker/Model?serial=1", 0},
    {u"parallel:/dev/lp0", kPortKindDirect, kGetDirectPortPlace, u"parallel:/dev/lp0", 0},
    {u"serial:/dev/ttyS0", kPortKindDirect, kGetDirectPortPlace, u"serial:/dev/ttyS0", 0},
    {u"FILE:", kPortKindDirect, kGetDirectPortPlace, u"FILE:", 0},
    {u"LPT1:", kPortKindDirect, kGetDirectPortPlace, u"LPT1:", 0},
    {u"COM12:", kPortKindDirect, kGetDirectPortPlace, u"COM12:", 0},
    {u"USB001", kPortKindDirect, kGetDirectPortPlace, u"USB001", 0},
};

TEST_F(Com, PortInfoClassifiesThroughItsMethodTable) {
  for (const PortCase& c : kPortCases) {
    SCOPED_TRACE(std::string(c.portName.begin(), c.portName.end()));
    void* info = NewPortInfo();
    ASSERT_NE(info, nullptr);
    // Starts at a value no case expects, so a kind that was not written fails the comparison.
    uint32_t kind = 0xFFFFFFFF;
    uint32_t other = 0xFFFFFFFF;
    ASSERT_EQ(ComMethod<ClassifyPortMethod>(info, kClassifyPortPlace)(
                  info, u"Office", c.portName.c_str(), &kind, &other),
              kOk);
    EXPECT_EQ(kind, c.kind);
    char16_t* text = nullptr;
    int32_t number = -1;
    ASSERT_EQ(ComMethod<PortTextMethod>(info, c.getterPlace)(info, &text, &number), kOk);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text), c.text);
    EXPECT_EQ(number, c.number);
    TaskFree(text);
    // The getters of the other kinds have nothing to give.
    for (int place : {kGetNetworkAddressPlace, kGetNetworkHostPlace, kGetDirectPortPlace}) {
      if (place == c.getterPlace) continue;
      // The earlier text is already freed, so the pointer is cleared before each failing getter;
      // it must still be null afterwards.
      text = nullptr;
      EXPECT_TRUE(Failed(ComMethod<PortTextMethod>(info, place)(info, &text, &number)));
      EXPECT_EQ(text, nullptr);
    }
    // Release returns the references left. Zero shows that neither classifying nor the getters
    // kept one.
    EXPECT_EQ(Release(info), 0u);
  }
}

TEST_F(Com, PortInfoLeavesUnknownAndMalformedNamesUnclassified) {
  // Several of these miss a valid form by one detail: three address parts instead of four, a part
  // of 256, ports 0 and 70000 outside 1 to 65535, no host before the port, or no digits after LPT
  // and USB.
  const char16_t* names[] = {u"",
                             u"Ne00:",
                             u"nul",
                             u"WSD-6c4b1d2e",
                             u"IP_10.0.0",
                             u"IP_10.0.0.256",
                             u"IP_10.0.0.5:0",
                             u"IP_10.0.0.5:70000",
                             u"socket://",
                             u"socket://:9100",
                             u"lpd://host:x/q",
                             u"LPT:",
                             u"USB",
                             u"USB00A",
                             u"dnssd://Laser._ipp._tcp.local/",
                             u"implicitclass://Queue/"};
  void* info = NewPortInfo();
  ASSERT_NE(info, nullptr);
  for (const char16_t* name : names) {
    SCOPED_TRACE(std::string(name, name + std::char_traits<char16_t>::length(name)));
    uint32_t kind = 0xFFFFFFFF;
    uint32_t other = 0;
    ASSERT_EQ(
        ComMethod<ClassifyPortMethod>(info, kClassifyPortPlace)(info, u"P", name, &kind, &other),
        kOk);
    // An unrecognised name is not an error: the call returns kOk with kind 0, and it is the getter
    // that fails. The one object serves the whole list, so each name also has to leave it
    // unclassified.
    EXPECT_EQ(kind, 0u);
    char16_t* text = nullptr;
    int32_t number = 0;
    EXPECT_TRUE(Failed(ComMethod<PortTextMethod>(info, kGetDirectPortPlace)(info, &text, &number)));
  }
  EXPECT_EQ(Release(info), 0u);
}

TEST_F(Com, ClassificationIsRememberedUntilTheNextOne) {
  void* info = NewPortInfo();
  ASSERT_NE(info, nullptr);
  uint32_t kind = 0;
  uint32_t other = 0;
  auto classify = ComMethod<ClassifyPortMethod>(info, kClassifyPortPlace);
  ASSERT_EQ(classify(info, u"A", u"IP_10.0.0.7", &kind, &other), kOk);
  ASSERT_EQ(classify(info, u"B", u"LPT2:", &kind, &other), kOk);
  char16_t* text = nullptr;
  int32_t number = 0;
  EXPECT_TRUE(
      Failed(ComMethod<PortTextMethod>(info, kGetNetworkAddressPlace)(info, &text, &number)));
  ASSERT_EQ(ComMethod<PortTextMethod>(info, kGetDirectPortPlace)(info, &text, &number), kOk);
  EXPECT_EQ(std::u16string(text), u"LPT2:");
  TaskFree(text);
  Release(info);
}

TEST_F(Com, UnknownClassAndInterfaceFail) {
  constexpr Guid kNobody = {0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
  // Points at itself just to be non-null, so the null seen afterwards proves that a failed
  // CreateInstance clears the result.
  void* object = &object;
  EXPECT_EQ(CreateInstance(kNobody, kContextInprocOrLocal, kPortInfoInterface, &object),
            kClassNotRegistered);
  EXPECT_EQ(object, nullptr);
  object = &object;
  EXPECT_EQ(CreateInstance(kPortInfoClass, kContextInprocOrLocal, kNobody, &object), kNoInterface);
  EXPECT_EQ(object, nullptr);
}

TEST_F(Com, InterfacesAnswerQueryInterfaceAndCountReferences) {
  void* info = NewPortInfo();
  ASSERT_NE(info, nullptr);
  void* unknown = nullptr;
  ASSERT_EQ(ComMethod<QueryInterfaceMethod>(info, kQueryInterfacePlace)(info, &kUnknownInterface,
                                                                        &unknown),
            kOk);
  EXPECT_EQ(unknown, info);
  // Creation gave the first reference and QueryInterface the second, so AddRef makes three. Both
  // pointers are the same object and share its count, which is why the releases below go 2, 1, 0
  // whichever pointer is used.
  EXPECT_EQ(ComMethod<RefMethod>(info, kAddRefPlace)(info), 3u);
  EXPECT_EQ(Release(info), 2u);
  EXPECT_EQ(Release(unknown), 1u);
  EXPECT_EQ(Release(info), 0u);
}

TEST(ComInit, InitialiseCountsAndRefusesTheOtherModel) {
  void* object = &object;
  EXPECT_EQ(CreateInstance(kPortInfoClass, kContextInprocOrLocal, kPortInfoInterface, &object),
            kNotInitialized);
  EXPECT_EQ(object, nullptr);
  ASSERT_EQ(Initialize(kMultiThreaded), kOk);
  EXPECT_EQ(Initialize(kMultiThreaded), kFalse);
  EXPECT_EQ(Initialize(kApartmentThreaded), kChangedMode);
  // Initialize returned kOk and then kFalse, and both count, so two calls are needed here. The
  // refused kChangedMode call did not count and must not be matched by an Uninitialize.
  Uninitialize();
  Uninitialize();
  // Both successful calls are undone: a new model may start.
  ASSERT_EQ(Initialize(kApartmentThreaded), kOk);
  Uninitialize();
}

// MLang answers in the multi-threaded model the locale tag needs. Windows' MLang
// gives a bare language for some identifiers (0x0407 "de"), so these are ones
// whose tag reads the same everywhere.
TEST(ComMultiLanguage, GivesTheTagOfAnIdentifier) {
  ASSERT_EQ(Initialize(kMultiThreaded), kOk);
  void* mlang = nullptr;
  ASSERT_EQ(
      CreateInstance(kMultiLanguageClass, kContextInprocOrLocal, kMultiLanguageInterface, &mlang),
      kOk);
  ASSERT_NE(mlang, nullptr);
  auto tagOf = ComMethod<Rfc1766FromLcidMethod>(mlang, kGetRfc1766FromLcidPlace);
  const std::pair<uint32_t, std::u16string> cases[] = {
      {0x0C07, u"de-at"}, {0x0809, u"en-gb"}, {0x0C0C, u"fr-ca"}};
  for (const auto& [lcid, expected] : cases) {
    char16_t* tag = nullptr;
    ASSERT_EQ(tagOf(mlang, lcid, &tag), kOk);
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(std::u16string(tag), expected);
    // The tag is a BSTR and goes back through FreeBstr, unlike the port texts, which use TaskFree.
    FreeBstr(tag);
  }
  char16_t* tag = nullptr;
  EXPECT_TRUE(Failed(tagOf(mlang, 0x12345, &tag)));
  EXPECT_EQ(tag, nullptr);
  EXPECT_EQ(Release(mlang), 0u);
  Uninitialize();
}

}  // namespace
