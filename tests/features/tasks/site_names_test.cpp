/*
 * Pins how an address is reduced to its host, and how a host or address becomes a name to show.
 * hostOf gives nullopt for text that is no web address, while siteName falls back to the text it
 * was given.
 */
#include <gtest/gtest.h>

#include "features/tasks/domain/site_names.h"

namespace vemba {
namespace {

TEST(SiteNames, HostOfAddressesAndBareHosts) {
  const std::vector<std::pair<const char*, std::optional<const char*>>> cases{
      {"https://www.swiggy.com/restaurants?x=1", "swiggy.com"},
      {"  m.zomato.com/bangalore  ", "zomato.com"},
      {"www2.irctc.co.in/nget", "irctc.co.in"},
      {"http://www.Shop.Example.com", "shop.example.com"},
      {"https://m.www.example.com", "www.example.com"},
      {"http://localhost:8080/x", "localhost"},
      {"flights.makemytrip.com", "flights.makemytrip.com"},
      {"book a table at swiggy.com", std::nullopt},
      {"localhost", std::nullopt},
      {"https:// swiggy.com", std::nullopt},
      {"mailto:ana@example.com", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const auto& [text, host] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(hostOf(QString::fromUtf8(text)), host ? std::optional(QString::fromUtf8(*host)) : std::nullopt);
  }
  EXPECT_EQ(hostOf(std::optional<QString>()), std::nullopt);
}

TEST(SiteNames, BrandsSuffixesAndPlainNames) {
  const std::vector<std::pair<const char*, const char*>> cases{
      {"https://www.swiggy.com/restaurants", "Swiggy"},
      {"flights.makemytrip.com", "MakeMyTrip"},
      {"www.bbc.co.uk", "Bbc"},
      {"shop.example.com.au", "Example"},
      {"localhost", "Localhost"},
      {"https://www.goindigo.in/booking", "IndiGo"},
      {"REDBUS.in", "redBus"},
      {"booking.com", "Booking.com"},
      {"olacabs.com", "Ola"},
      {"my-shop.example", "My-shop"},
      {"...", "..."},
  };
  // Known brands keep their own spelling, also below a subdomain. Otherwise the label before the
  // suffix is capitalised: shop.example.com.au gives Example.
  for (const auto& [text, name] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(siteName(QString::fromUtf8(text)), QString::fromUtf8(name));
  }
}

}  // namespace
}  // namespace vemba
