// The tests' HTTPS server lives in sim/ with the stand-ins of outside
// services; the tests of the transfer client keep their old names for it.
#pragma once

#include "sim/https_server.h"

namespace torva::testing {
using sim::HttpsServer;
using sim::ServedFile;
}  // namespace torva::testing
