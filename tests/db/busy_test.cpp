// Another program holding the write lock of a rollback-journal database while this connection
// works: every kind of call that meets the lock (the schema's version, a table's columns, a new
// text's translation, a statement run again, a read, a write, a written value's column check)
// waits its stated time, then stops with the locked message; nothing is kept from the question
// that failed, and the same call gives its right answer as soon as the lock goes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/db/connection.h"
#include "platform/db/engine.h"
#include "platform/db/errors.h"
#include "platform/db/query.h"

namespace {

namespace fs = std::filesystem;

std::string Scalar(db::Connection& c, const std::string& sql) {
    db::Query q(&c);
    q.SQL().SetText(sql);
    q.Open();
    return q.Fields(0).AsString();
}

TEST(Busy, EveryCallThatMeetsAnotherProgramsWriteLockSaysLockedAndAnswersRightOnceItGoes) {
    const fs::path dir = fs::temp_directory_path() / ("relp_busy_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "rollback.db";
    {
        db::ConnectionSettings made;
        made.walMode = false;  // the file another program writes in place
        auto c = db::Connection::Open(file.string(), made);
        c->Execute("CREATE TABLE DRAVO_VEN.LINHA (CODIGO NUMBER(5), DESCRICAO VARCHAR2(10))");
        c->Execute("INSERT INTO DRAVO_VEN.LINHA (CODIGO, DESCRICAO) VALUES (7, 'sete')");
    }
    auto holder = db::Connection::Open(file.string());
    auto lock = [&] {
        holder->GetEngine().Exec("BEGIN EXCLUSIVE");
        holder->GetEngine().Exec("UPDATE \"DRAVO_VEN.LINHA\" SET DESCRICAO = DESCRICAO");
    };
    auto unlock = [&] { holder->GetEngine().Exec("ROLLBACK"); };

    struct Moment {
        const char* name;
        std::function<void(db::Connection&)> warm;  // what the connection did before the lock came
        std::function<std::string(db::Connection&)> call;
        std::string answer;  // what the call gives once the lock has gone
    };
    const std::string sum = "SELECT CODIGO + 1 || '/' || DESCRICAO FROM DRAVO_VEN.LINHA";
    const Moment moments[] = {
        {"the schema's version", {}, [](db::Connection& c) { return std::to_string(c.GetEngine().SchemaVersion() != 0); }, "1"},
        {"a table's columns", {},
         [](db::Connection& c) { return std::to_string(c.GetEngine().TableColumns("DRAVO_VEN.LINHA").size()); }, "2"},
        {"the first text, typed by the catalog", {}, [&](db::Connection& c) { return Scalar(c, sum); }, "8/sete"},
        {"a text run before, again", [&](db::Connection& c) { Scalar(c, sum); }, [&](db::Connection& c) { return Scalar(c, sum); },
         "8/sete"},
        {"a new text on a known table", [&](db::Connection& c) { Scalar(c, sum); },
         [](db::Connection& c) { return Scalar(c, "SELECT COUNT(*) FROM DRAVO_VEN.LINHA WHERE CODIGO > 0"); }, "1"},
        {"a write", [&](db::Connection& c) { Scalar(c, sum); },
         [](db::Connection& c) { return std::to_string(c.Execute("UPDATE DRAVO_VEN.LINHA SET CODIGO = CODIGO")); }, "1"},
        // The column check of a write needs the table's columns: a table cached without them
        // would let the text through unchecked.
        {"a written value held to its column", {},
         [](db::Connection& c) {
             try {
                 c.Execute("INSERT INTO DRAVO_VEN.LINHA (CODIGO, DESCRICAO) VALUES (8, 'longo demais')");
                 return std::string("gravado");
             } catch (const db::DatabaseError& e) {
                 if (e.Code() == db::kLocked) throw;
                 return std::string(e.what()).substr(0, 9);
             }
         },
         "ORA-12899"},
    };
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.name);
        db::ConnectionSettings s;
        s.busyTimeoutMs = 300;
        auto c = db::Connection::Open(file.string(), s);
        if (m.warm) m.warm(*c);
        lock();
        try {
            const std::string got = m.call(*c);
            ADD_FAILURE() << "answered " << got << " under the lock";
        } catch (const db::DatabaseError& e) {
            const std::string msg = e.what();
            EXPECT_EQ(e.Code(), db::kLocked) << msg;
            EXPECT_NE(msg.find("\"" + file.string() + "\" está bloqueado por outro programa que o grava; esperou-se 1 s"),
                      std::string::npos)
                << msg;
        }
        unlock();
        EXPECT_EQ(m.call(*c), m.answer);
    }
    holder.reset();
    fs::remove_all(dir);
}

}  // namespace
