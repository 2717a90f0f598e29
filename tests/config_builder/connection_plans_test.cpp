/*
 * Checks how a mode name selects one of two fixed plans, how those plans serialize, and how the
 * security probe judges a pair of them. The probe takes the TUN plan first and the PROXY plan
 * second, and answers three results in a fixed order: TUN inbounds, PROXY inbounds, controller
 * API. The tests therefore address results by index.
 */
#include "config_builder/connection_plans.h"

#include <gtest/gtest.h>

namespace sorvanelle {
namespace {

// Letter case is ignored but the word must match as a whole: a trailing space, an empty string or
// an unknown name all fall back to tun.
TEST(ConnectionPlans, ModeChoosesThePlan) {
  for (const char* mode : {"PROXY", "Proxy", "proxy"})
    EXPECT_EQ(planned_core_config(mode).mode, "proxy");
  for (const char* mode : {"", "tun", "socks", "proxy "})
    EXPECT_EQ(planned_core_config(mode).mode, "tun");
}

TEST(ConnectionPlans, PlansAreTheFixedRecords) {
  EXPECT_EQ(
      to_json(planned_core_config("proxy")).dump(),
      R"({"mode":"proxy","core":"mihomo","localInbounds":[)"
      R"({"tag":"system-http","protocol":"http","listen":"127.0.0.1","portStrategy":"fixed-20809",)"
      R"("requiresAuth":false,"udpEnabled":false,"allowLan":false},)"
      R"({"tag":"system-socks","protocol":"socks","listen":"127.0.0.1","portStrategy":"fixed-20810",)"
      R"("requiresAuth":false,"udpEnabled":true,"allowLan":false}],)"
      R"("controllerApiEnabled":true,"controllerRequiresSecret":true,"notes":[)"
      R"("PROXY mode uses Mihomo HTTP and SOCKS5 inbounds on loopback only.",)"
      R"("Manual diagnostic proxy utilizes standard API endpoints."]})");
  EXPECT_EQ(
      to_json(planned_core_config("tun")).dump(),
      R"({"mode":"tun","core":"mihomo","localInbounds":[],"controllerApiEnabled":true,)"
      R"("controllerRequiresSecret":true,"notes":["TUN mode uses Mihomo native wintun interface.",)"
      R"("Routes and DNS queries are automatically hijacked and processed by Mihomo."]})");
}

TEST(SecurityProbe, JudgesThePlans) {
  EXPECT_EQ(
      to_json(security_probe(planned_core_config("tun"), planned_core_config("proxy"))).dump(),
      R"([{"name":"TUN local proxy","status":"passed","message":"Planned TUN config exposes no SOCKS/HTTP inbound."},)"
      R"({"name":"PROXY system HTTP","status":"failed","message":"Planned PROXY config is missing the HTTP-only system inbound or the authenticated manual inbound."},)"
      R"({"name":"Controller API","status":"passed","message":"Controller APIs require secrets."}])");
}

TEST(SecurityProbe, EachCheckCanTurn) {
  PlannedCoreConfig tun = planned_core_config("tun");
  PlannedCoreConfig proxy = planned_core_config("proxy");
  // One inbound of any kind is enough to turn the TUN check, since that plan is expected to have
  // none.
  tun.local_inbounds.push_back({"x", "mixed", "127.0.0.1", "fixed-1", false, false, false});
  // Adding an HTTP inbound that requires authentication beside the planned ones lifts the second
  // check from failed to warning.
  proxy.local_inbounds.push_back(
      {"local-http", "http", "127.0.0.1", "fixed-2", true, false, false});
  proxy.controller_requires_secret = false;
  auto results = security_probe(tun, proxy);
  EXPECT_EQ(results[0].status, "failed");
  EXPECT_EQ(results[0].message, "Planned TUN config exposes a local proxy.");
  EXPECT_EQ(results[1].status, "warning");
  EXPECT_EQ(results[2].message, "A controller API is enabled without required secret.");
  // The PROXY plan still does not require a secret here, so this shows that a disabled controller
  // is answered before the secret is looked at.
  tun.controller_api_enabled = proxy.controller_api_enabled = false;
  EXPECT_EQ(security_probe(tun, proxy)[2].message,
            "Controller APIs are disabled in the current baseline.");
  // Opening the authenticated inbound to the LAN costs it the warning: the check drops back to
  // failed.
  proxy.local_inbounds.back().allow_lan = true;
  EXPECT_EQ(security_probe(tun, proxy)[1].status, "failed");
}

}  // namespace
}  // namespace sorvanelle
