// Messages of 1, 8 and 60 MB, valid and hostile: each is read or refused, and the read's peak
// memory stays within four times the message. Each case runs in a child process so its peak is
// its own. Under the address sanitizer (its shadow memory inflates every figure) the memory bound
// and the 60 MB size are left to the normal build.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "cargo/WSCargas_types.h"
#include "contracts/register_all.h"
#include "platform/soap/errors.h"
#include "platform/soap/serializer.h"
#include "platform/soap/settings.h"
#include "tests/contracts/sized_messages.h"

#if defined(__SANITIZE_ADDRESS__)
#define RELP_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RELP_ASAN 1
#endif
#endif

namespace {

using namespace contracts::cargo;
using relp_test::SizedCargo;

long ResidentKb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

struct Outcome {
    std::string text;   // "read N" or the error
    long extra_kb = 0;  // the child's peak above its resident size before the read
};

Outcome ReadInChild(const std::string& xml) {
    int pipefd[2];
    EXPECT_EQ(pipe(pipefd), 0);
    pid_t pid = fork();
    if (pid == 0) {
        close(pipefd[0]);
        const long base = ResidentKb();
        std::string text;
        try {
            auto c = soap::ReadXmlAs<CargaIntegracao2>(xml);
            text = "read " + std::to_string(c->Lacres().size());
        } catch (const soap::ESOAPReadError& e) {
            text = e.what();
        }
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        text = std::to_string(usage.ru_maxrss - base) + " " + text;
        (void)!write(pipefd[1], text.data(), text.size());
        _exit(0);
    }
    close(pipefd[1]);
    Outcome out;
    char buf[512];
    for (ssize_t n; (n = read(pipefd[0], buf, sizeof buf)) > 0;) out.text.append(buf, static_cast<size_t>(n));
    close(pipefd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const size_t space = out.text.find(' ');
    out.extra_kb = std::stol(out.text.substr(0, space));
    out.text.erase(0, space + 1);
    return out;
}

TEST(ContractMessageSize, LargeMessagesAreReadOrRefusedWithinFourTimesTheirSize) {
    contracts::RegisterAll();
#ifdef RELP_ASAN
    const size_t sizes[] = {1u << 20, 8u << 20};
#else
    const size_t sizes[] = {1u << 20, 8u << 20, 60u << 20};
#endif
    const char* expected[] = {"read ", "Elemento inesperado no elemento <Desconhecido> na linha 2",
                              "Quantidade máxima de atributos excedida no elemento <CargaIntegracao> na linha 2",
                              "Quantidade máxima de declarações de namespace excedida no elemento <CargaIntegracao>"};
    for (size_t size : sizes) {
        for (int kind = 0; kind < 4; ++kind) {
            SCOPED_TRACE(std::to_string(size >> 20) + " MB, kind " + std::to_string(kind));
            size_t items = 0;
            const std::string xml = SizedCargo(size, kind, items);
            Outcome out = ReadInChild(xml);
            EXPECT_EQ(out.text.find(expected[kind]), 0u) << out.text;
            if (kind == 0) {
                EXPECT_EQ(out.text, "read " + std::to_string(items));  // every seal arrived
            }
#ifndef RELP_ASAN
            // The message itself is already resident: the read may add three times its size, plus the
            // few MB any first read in a fresh process touches (code, libxml2's tables, copied pages).
            EXPECT_LE(out.extra_kb * 1024, static_cast<long>(3 * xml.size() + (4u << 20))) << out.extra_kb << " KB";
#endif
            std::printf("%zu MB kind %d: peak +%ld KB\n", size >> 20, kind, out.extra_kb);
        }
    }
}

}  // namespace
