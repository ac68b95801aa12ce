/*
 * Checks the station helpers against the system. environment_value must tell an unset variable (no
 * value) from one set to an empty string, and must return values untrimmed. host_name must equal
 * uname's node name. login_name must name a real account whenever the effective user has one.
 */
#include "sys/station.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>

using namespace torva::sys;

TEST(Station, EnvironmentTellsUnsetFromEmpty) {
    // The process id in the name keeps test runs that happen at the same time from sharing the
    // variable.
    const std::string name = "TORVA_TEST_STACJA_" + std::to_string(::getpid());
    EXPECT_FALSE(environment_value(name));
    ::setenv(name.c_str(), "", 1);
    EXPECT_EQ(environment_value(name), "");
    ::setenv(name.c_str(), " KASA 1 ", 1);
    EXPECT_EQ(environment_value(name), " KASA 1 ") << "raw, not trimmed";
    ::unsetenv(name.c_str());
    EXPECT_FALSE(environment_value(name));
}

TEST(Station, HostAndLoginNames) {
    struct utsname u;
    ASSERT_EQ(::uname(&u), 0);
    EXPECT_EQ(host_name(), u.nodename);

    // Whenever we run under an account, its name comes back, and it is an account.
    const std::string login = login_name();
    if (::getpwuid(::geteuid()) != nullptr) {
        ASSERT_FALSE(login.empty());
        EXPECT_NE(::getpwnam(login.c_str()), nullptr) << login << " is no account";
    }
}
