// Connection: opening files, clock and user, transactions, state, initializers, registry.
#include <gtest/gtest.h>

#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "platform/db/query.h"

TEST(Connection, OpensMemory) {
    auto c = db::Connection::Open(":memory:");
    EXPECT_EQ(c->Path(), ":memory:");
}
