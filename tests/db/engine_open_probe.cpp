// Opens the connection string given and says what came of it: "aberto" and the shown connection, or
// the error's text. The registry's test runs it with and without the server engine beside the
// runtime it loads.
#include <cstdio>
#include <exception>

#include "platform/db/connection.h"
#include "platform/db/engine.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: engine_open_probe CONNECTION\n");
        return 2;
    }
    std::printf("mostrada: %s\n", db::ShownConnection(argv[1]).c_str());
    try {
        auto c = db::Connection::Open(argv[1]);
        std::printf("aberto\n");
    } catch (const std::exception& e) {
        std::printf("erro: %s\n", e.what());
    }
    return 0;
}
