#pragma once
// The kill switch (the Windows firewall locked down to two allow rules) and the
// DNS-leak protection (two machine-wide DNS client policy values), brought in
// line with the settings and with whether a core runs.
//
// Nothing records what was changed: removing always writes the same fixed
// state, so a policy left behind by a crash is cleared by the next removal.

#include <string>
#include <vector>

#include "base/result.h"
#include "app_handle/app.h"

namespace sorvanelle {

// While `active` (a core runs), applies what `killSwitch` and
// `dnsLeakProtection` ask for; otherwise, or when the settings cannot be read,
// removes both: every firewall profile allows outbound and blocks inbound
// traffic, both allow rules and both DNS values are gone. Best effort: a step
// that fails (no administrator rights, netsh missing) is skipped silently and
// the next one runs, so this never fails and reports nothing.
void apply_network_policy(App& app, bool active);

// Runs netsh from `app.tools` with `args`, each one argument. The error is the
// runner's text when netsh cannot be started, or netsh's standard error
// (lossy UTF-8, trimmed, possibly empty) when it exits with a status not 0.
Result<void, std::string> run_netsh(App& app, const std::vector<std::string>& args);

}  // namespace sorvanelle
