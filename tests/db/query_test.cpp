// Query: parameters, fields and their types, navigation, cached updates, re-open, events.
#include <gtest/gtest.h>

#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "platform/db/query.h"
