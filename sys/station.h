// Where the station learns its own name and its operator's account: the raw
// values from the system (the naming rules of stations live in the core).
#pragma once

#include <optional>
#include <string>

namespace torva::sys {

// The value of an environment variable; nothing when it is not set.
std::optional<std::string> environment_value(const std::string& name);

// The computer's network name; "" when the system gives none.
std::string host_name();

// The login name of the user: the session's login, else the account of the
// effective user, else "".
std::string login_name();

}  // namespace torva::sys
