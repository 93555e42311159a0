/*
 * Pins how a payment request and the link payment nested in it are read from JSON and written
 * back. The outermost value has to be an object, or parse gives nullopt; below that, a mistyped
 * value only leaves its own field unset or at a default. Tables pair an input with a check on the
 * parsed record, and a full document then goes through parse and toJson in both directions. Key
 * order has its own checks through keysOf.
 */
#include <gtest/gtest.h>

#include <functional>

#include "features/tasks/domain/payment_request.h"
#include "support/json_keys.h"

namespace vemba {
namespace {

using test::keysOf;

TEST(PaymentRequestRecord, ReadsSingleValuesLeniently) {
  EXPECT_FALSE(PaymentRequest::parse(Json("upi://pay")));
  EXPECT_FALSE(PaymentRequest::parse(Json::array()));
  // An object without keys is a valid request with nothing set, unlike the text and the list
  // above.
  const std::optional<PaymentRequest> empty = PaymentRequest::parse(Json::object());
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, PaymentRequest());

  struct Case {
    const char* name;
    Json json;
    std::function<void(const PaymentRequest&)> check;
  };
  const std::vector<Case> cases{
      {"a blank uri", {{"upi", {{"uri", "  "}}}}, [](const PaymentRequest& p) { EXPECT_FALSE(p.uri); }},
      {"upi as text", {{"upi", "upi://pay?pa=a@b"}}, [](const PaymentRequest& p) { EXPECT_FALSE(p.uri); }},
      {"a total that is a number", {{"total", 499}}, [](const PaymentRequest& p) { EXPECT_EQ(p.total, QStringLiteral("499")); }},
      {"a total that is a boolean", {{"total", true}}, [](const PaymentRequest& p) { EXPECT_FALSE(p.total); }},
      {"padded texts", {{"site", " Shop "}, {"qrFrameId", " f9 "}, {"url", Json::object()}},
       [](const PaymentRequest& p) {
         // Both texts lose their padding, while a url that is an object reads as an empty string
         // and doesn't fail the parse.
         EXPECT_EQ(p.site, QStringLiteral("Shop"));
         EXPECT_EQ(p.qrFrameId, QStringLiteral("f9"));
         EXPECT_EQ(p.url, QString());
       }},
      {"an unreadable expiry", {{"expiresAt", "tomorrow"}}, [](const PaymentRequest& p) { EXPECT_FALSE(p.expiresAt); }},
      {"a link that is text", {{"link", "pay"}}, [](const PaymentRequest& p) { EXPECT_FALSE(p.link); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<PaymentRequest> p = PaymentRequest::parse(c.json);
    ASSERT_TRUE(p);
    c.check(*p);
  }
}

TEST(LinkPayRecord, DefaultsAndItems) {
  const std::optional<LinkPay> empty = LinkPay::parse(Json::object());
  ASSERT_TRUE(empty);
  // Without a status the payment counts as still waiting for approval; the plain texts fall back
  // to empty strings, not to nullopt.
  EXPECT_EQ(empty->status, QStringLiteral("pending_approval"));
  EXPECT_EQ(empty->amountText, QString());
  EXPECT_EQ(empty->merchant, QString());
  EXPECT_EQ(empty->approvalUrl, QString());
  EXPECT_TRUE(empty->items.isEmpty());
  EXPECT_FALSE(empty->test);

  const std::optional<LinkPay> pay = LinkPay::parse(Json{
      {"items", Json::array({Json{{"name", "  Tea  "}, {"quantity", 2.9}, {"unitAmount", 1250}}, Json{{"name", ""}},
                             "Scone", Json{{"name", 7}, {"quantity", "2"}}})},
      {"test", "true"},
      {"cardLast4", 4242},
      {"note", " "}});
  ASSERT_TRUE(pay);
  // Four entries give two items: the blank name and the bare text are dropped. Tea's quantity of
  // 2.9 is cut to 2. The second item's name 7 becomes text, its quantity "2" is not read as a
  // number and falls back to 1, and its missing unitAmount gives 0.
  EXPECT_EQ(pay->items, (QList<LinkPayItem>{{QStringLiteral("Tea"), 2, 1250}, {QStringLiteral("7"), 1, 0}}));
  // Only a JSON boolean sets the flag, so the text "true" leaves it false.
  EXPECT_FALSE(pay->test);
  EXPECT_EQ(pay->cardLast4, QStringLiteral("4242"));
  EXPECT_FALSE(pay->note);
  EXPECT_FALSE(LinkPay::parse(Json::array()));
}

TEST(PaymentRequestRecord, WritesItsKeysInOrderAndReadsBackEqual) {
  // Unset optional fields write no key, while these three are written even when empty.
  EXPECT_EQ(keysOf(PaymentRequest().toJson()), (std::vector<std::string>{"site", "host", "url"}));

  // The expiry is spelled with milliseconds because the written form is compared with this very
  // document, so the input must already look the way toJson writes it.
  const Json full{{"upi", {{"uri", "upi://pay?pa=shop@upi&am=499"}}},
                  {"qrFrameId", "f9"},
                  {"total", "₹499"},
                  {"site", "Shop"},
                  {"host", "shop.example"},
                  {"url", "https://shop.example/checkout"},
                  {"expiresAt", "2025-06-11T08:30:00.000Z"},
                  {"link",
                   {{"status", "succeeded"},
                    {"amountText", "$25.00"},
                    {"merchant", "Shop"},
                    {"approvalUrl", "https://link.example/a"},
                    {"items", Json::array({Json{{"name", "Tea"}, {"quantity", 2}, {"unitAmount", 1250}}})},
                    {"test", true},
                    {"cardBrand", "visa"},
                    {"cardLast4", "4242"},
                    {"note", "Paid"}}}};
  const PaymentRequest read = *PaymentRequest::parse(full);
  EXPECT_EQ(read.toJson(), full);
  EXPECT_EQ(keysOf(read.toJson()),
            (std::vector<std::string>{"upi", "qrFrameId", "total", "site", "host", "url", "expiresAt", "link"}));
  EXPECT_EQ(PaymentRequest::parse(read.toJson()), read);

  LinkPay bare;
  // The empty list and the false flag are still written; only the unset card and note fields leave
  // no key.
  EXPECT_EQ(keysOf(bare.toJson()), (std::vector<std::string>{"status", "amountText", "merchant", "approvalUrl", "items", "test"}));
  EXPECT_EQ(LinkPay::parse(bare.toJson()), bare);
}

}  // namespace
}  // namespace vemba
