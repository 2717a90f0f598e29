#pragma once
// Which shell operations the page may call. The page names an operation as
// "plugin:<family>|<operation>" (for example "plugin:window|close"); anything
// not granted here is refused by the shell before it runs. The application's
// own commands are not governed by this grant.

#include <string>
#include <string_view>
#include <vector>

namespace sorvanelle::app {

// Where the calling page was loaded from: the embedded page (Local) or any
// other site the web view might have navigated to (Remote).
enum class Origin { Local, Remote };

struct PageGrant {
  std::string family;
  std::string operation;
};

struct PagePermissions {
  std::vector<PageGrant> grants;
  // Label of the only window whose page the grants reach. Matched literally:
  // no grant uses a wildcard, and refusing is the safe reading of one.
  std::string window_pattern;
  // The only origin the grants reach.
  Origin origin = Origin::Local;
};

// The grant of the main window's page.
PagePermissions build_page_permissions();

// True when `command` is a well-formed "plugin:<family>|<operation>" name of a
// granted operation and the caller is the granted window at the granted origin.
bool may_call(const PagePermissions& permissions, std::string_view command,
              std::string_view window_label, Origin origin);

}  // namespace sorvanelle::app
