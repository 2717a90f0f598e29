#pragma once
// The page's latency checks: TCP connect times to the server of the prepared
// configuration, or to the servers of a list of hosts. Both measure on the
// runtime's blocking pool, so the event loop never waits for a connection.

#include "commands/dispatcher.h"

namespace sorvanelle {

// check_prepared_host_latency {"request": CheckHostLatencyRequest}:
// HostLatencyResult, or the runtime's error text.
void check_prepared_host_latency_command(DispatchContext& context, CommandCall& call);
// check_hosts_latency {"request": BatchHostLatencyRequest}: one
// BatchHostLatencyResult per host, in the request's order.
void check_hosts_latency_command(DispatchContext& context, CommandCall& call);

}  // namespace sorvanelle
