#pragma once
// The page's external IP checks. Tasks: a check may wait up to three request
// deadlines and, in TUN mode, for PowerShell, which must not hold the event
// loop. Neither answers an error: every outcome is an ExternalIpCheck.

#include "commands/dispatcher.h"

namespace sorvanelle {

// check_external_ip_via_proxy: always through the core's local proxy.
void check_external_ip_via_proxy_command(DispatchContext& context, CommandCall& call);
// check_external_route: through the local proxy while a PROXY core runs,
// otherwise along the system's own routes.
void check_external_route_command(DispatchContext& context, CommandCall& call);

}  // namespace sorvanelle
