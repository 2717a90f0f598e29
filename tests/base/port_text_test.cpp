/*
 * Checks a strict decimal port parser against a table of texts, with a leading plus either allowed
 * or refused.
 */
#include "base/port_text.h"

#include <gtest/gtest.h>

namespace sorvanelle {
namespace {

// Leading zeros do not count against the range: "00080" is 80. 65535 is the last value accepted,
// and the twenty-digit row exceeds even 64 bits, so an accumulator that wrapped around could
// wrongly yield a port.
TEST(PortText, ReadsDecimalPortsAndRefusesTheRest) {
  struct Row {
    std::string_view text;
    LeadingPlus plus;
    std::optional<std::uint16_t> port;
  };
  const Row rows[] = {
      {"443", LeadingPlus::Refused, 443},
      {"0", LeadingPlus::Refused, 0},
      {"00080", LeadingPlus::Refused, 80},
      {"65535", LeadingPlus::Refused, 65535},
      {"65536", LeadingPlus::Refused, std::nullopt},
      {"99999999999999999999", LeadingPlus::Refused, std::nullopt},
      {"", LeadingPlus::Refused, std::nullopt},
      {"+443", LeadingPlus::Refused, std::nullopt},
      {"+443", LeadingPlus::Allowed, 443},
      {"+", LeadingPlus::Allowed, std::nullopt},
      {"++1", LeadingPlus::Allowed, std::nullopt},
      {"-1", LeadingPlus::Allowed, std::nullopt},
      {" 80", LeadingPlus::Refused, std::nullopt},
      {"80a", LeadingPlus::Refused, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.text));
    EXPECT_EQ(parse_port_text(row.text, row.plus), row.port);
  }
}

}  // namespace
}  // namespace sorvanelle
