// A stand-in for the stream helpers in the helper-controller tests. It
// appends what it sees to the file named by FAKE_HELPER_RECORD, one line
// each: "arg <argument>", "in <line of standard input>", "exit".
//   FAKE_HELPER_IGNORE_EXIT=1  keeps running after EXIT (until killed)
//   FAKE_HELPER_DIE=N          exits with status N right after starting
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
    std::string line;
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
