// A message whose root is an element of a registered class, for the contract tests that feed the
// reader hand-written bodies.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/soap/registry.h"

namespace relp_test {

// The root element of `type` under the prefix c, with xsi declared and `root_attrs` after it.
inline std::string Doc(const soap::TypeInfo& type, const std::string& body, const std::string& root_attrs = "") {
    soap::TRemotableTypeRegistry::Resolved r;
    EXPECT_TRUE(soap::RemTypeRegistry().Resolve(type, r));
    return "<?xml version=\"1.0\"?>\n<c:" + r.xml_name + " xmlns:c=\"" + r.uri +
           "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"" + root_attrs + ">" + body + "</c:" +
           r.xml_name + ">";
}

}  // namespace relp_test
