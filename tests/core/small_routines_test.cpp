/*
 * NUMER(0) puts '0' and then Backspace into the keyboard queue, while NUMER(5) leaves the queue
 * empty; both return true.
 */
#include "core/small_routines.h"
#include "console/headless.h"
#include "console/keys.h"

#include <gtest/gtest.h>

namespace torva::core {
namespace {

TEST(Numer, ZeroPutsZeroAndBackspaceIntoTheKeyboard) {
    console::HeadlessSession session;
    EXPECT_TRUE(NUMER(5));
    EXPECT_FALSE(console::console().key_waiting());
    EXPECT_TRUE(NUMER(0));
    EXPECT_EQ(console::console().wait_key(0), '0');
    EXPECT_EQ(console::console().wait_key(0), console::key::Backspace);
}

}  // namespace
}  // namespace torva::core
