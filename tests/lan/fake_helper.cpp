// A stand-in for the stream helpers in the helper-controller tests. It
// appends what it sees to the file named by FAKE_HELPER_RECORD, one line
// each: "arg <argument>", "in <line of standard input>", "key <session
// key>" (the line after the account lines: one under the name jv, two
// under the relay helpers' names), "exit".
//   FAKE_HELPER_IGNORE_EXIT=1  keeps running after EXIT (until killed)
//   FAKE_HELPER_DIE=N          exits with status N right after starting
//   FAKE_HELPER_STATUS=FILE    writes FILE's lines to standard output (the
//                              status datagrams) once the key has come
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <unistd.h>

int main(int argc, char *argv[])
{
    const char *recordPath = std::getenv("FAKE_HELPER_RECORD");
    std::ofstream record(recordPath ? recordPath : "/dev/null", std::ios::app);
    for (int i = 1; i < argc; ++i)
        record << "arg " << argv[i] << '\n';
    record << "started" << std::endl;
    if (const char *die = std::getenv("FAKE_HELPER_DIE"))
        return std::atoi(die);
    const bool ignoreExit = std::getenv("FAKE_HELPER_IGNORE_EXIT") != nullptr;
    const std::string self = argv[0];
    const bool jv = self.size() >= 3 && self.compare(self.size() - 3, 3, "/jv") == 0;
    int accountLines = jv ? 1 : 2;
    std::string line;
    while (accountLines-- > 0 && std::getline(std::cin, line))
        record << "in " << line << std::endl;
    if (std::getline(std::cin, line)) {
        record << "key " << line << std::endl;
        if (const char *status = std::getenv("FAKE_HELPER_STATUS")) {
            std::ifstream in(status);
            std::string datagram;
            while (std::getline(in, datagram))
                std::cout << datagram << '\n';
            std::cout.flush();
        }
    }
    while (std::getline(std::cin, line)) {
        record << "in " << line << std::endl;
        if (line == "EXIT" && !ignoreExit) {
            record << "exit" << std::endl;
            return 0;
        }
    }
    while (ignoreExit)
        pause();
    return 0;
}
