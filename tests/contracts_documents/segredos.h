// The redaction check the document modules' tests share: a secret member never shows in the
// object's dump, which shows its mask instead, while the message itself still carries it.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "platform/soap/remotable.h"
#include "platform/soap/serializer.h"

namespace teste {

struct Segredo {
    const soap::TRemotable* obj;
    const char* secret;  // the value set
    const char* shown;   // what the dump shows instead, e.g. "Token=***"
};

inline void EsperaSegredosOcultos(std::initializer_list<Segredo> casos) {
    for (const Segredo& r : casos) {
        SCOPED_TRACE(r.shown);
        const std::string d = soap::Describe(*r.obj);
        EXPECT_EQ(d.find(r.secret), std::string::npos) << d;
        EXPECT_NE(d.find(r.shown), std::string::npos) << d;
        EXPECT_NE(soap::WriteXml(*r.obj).find(r.secret), std::string::npos);  // the message still carries it
    }
}

}  // namespace teste
